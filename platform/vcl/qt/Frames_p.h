#pragma once
// Widgets that draw the platform's 3-D bevels: the panel and the bevel control.
#include "ExtCtrls.h"

#include <QGroupBox>
#include <QWidget>

// A panel: the outer bevel at its edge, the inner bevel one pixel inside, the caption centred.
class TPanelFrame : public QWidget {
public:
    explicit TPanelFrame(QWidget* parent);
    void SetBevels(TBevelCut inner, TBevelCut outer);
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBevelCut inner_ = bvNone, outer_ = bvRaised;
    QString caption_;
};

// A group box drawn as the platform draws one: an etched frame whose top line runs through the
// middle of the caption, the children placed from the box's own top left.
class TGroupFrame : public QGroupBox {
public:
    explicit TGroupFrame(QWidget* parent) : QGroupBox(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A bevel: a sunken or raised box, frame or line; it takes no mouse input.
class TBevelWidget : public QWidget {
public:
    explicit TBevelWidget(QWidget* parent);
    void SetBevel(TBevelShape shape, TBevelStyle style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

// The mark of the control that holds the focus: a frame in the highlight colour around its widget,
// drawn in every style; it takes no mouse input.
class TFocusFrame : public QWidget {
public:
    explicit TFocusFrame(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
