#pragma once
#include "Forms.h"
#include "HeadlessBackend.h"
#include "Package.h"

#include <gtest/gtest.h>

// The application on the headless backend, with the control classes registered.
class VclTest : public ::testing::Test {
protected:
    VclTest() : scope_(backend), vcl_(LoadPackage("_vcl")) {}
    ~VclTest() override { UnloadPackage(vcl_); }

    THeadlessBackend backend;

private:
    TApplicationScope scope_;
    HMODULE vcl_;
};
