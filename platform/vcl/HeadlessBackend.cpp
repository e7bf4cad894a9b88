/*
 * Builds a report viewer on a backend's recorder and hands out the backend's services.
 */
#include "HeadlessBackend.h"

THeadlessReportViewer::THeadlessReportViewer(THeadlessBackend& backend) : THeadlessReportViewer(backend.Recorder()) {}

TUserServices THeadlessBackend::Services() { return {&lists_, &files_, &prompts_, &help_, &viewer_, &recorder_}; }
