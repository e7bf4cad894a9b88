/*
 * Draws bevels by hand in two system colours, highlight and shadow, as if lit from the top left;
 * swapping the two turns raised into lowered. Panel, bevel and group box share the helpers at the
 * top, while the focus frame is a plain rectangle in a thicker pen. The setters store their values
 * and call update, and the paint events later draw from that state.
 */
#include "Frames_p.h"

#include "QtConvert_p.h"

#include <QPainter>

namespace {
QColor highlight() { return ToQColor(clBtnHighlight); }
QColor shadow() { return ToQColor(clBtnShadow); }

// One pixel wide: the top and left edges in one colour, the bottom and right in the other.
void drawBevel(QPainter& p, const QRect& r, bool raised)
{
    const QColor topLeft = raised ? highlight() : shadow();
    const QColor bottomRight = raised ? shadow() : highlight();
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// An etched frame (lowered) or an embossed one (raised): two rectangles one pixel apart.
void drawEtched(QPainter& p, const QRect& r, bool lowered)
{
    // With a one-pixel pen drawRect reaches one pixel past the rectangle's right and bottom. For a
    // 10 by 10 widget r is 9 by 9: this rectangle spans pixels 1 to 9, the next 0 to 8, and the
    // later one wins where they cross.
    p.setPen(lowered ? highlight() : shadow());
    p.drawRect(r.adjusted(1, 1, 0, 0));
    p.setPen(lowered ? shadow() : highlight());
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// Two lines, as an etched (lowered) or embossed (raised) line looks.
void drawLine(QPainter& p, QPoint a, QPoint b, QPoint step, bool lowered)
{
    p.setPen(lowered ? shadow() : highlight());
    p.drawLine(a, b);
    p.setPen(lowered ? highlight() : shadow());
    p.drawLine(a + step, b + step);
}
} // namespace

// paintEvent fills no background itself, so Qt has to do it beforehand.
TPanelFrame::TPanelFrame(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void TPanelFrame::SetBevels(TBevelCut inner, TBevelCut outer)
{
    inner_ = inner, outer_ = outer;
    update();
}

void TPanelFrame::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void TPanelFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect().adjusted(0, 0, -1, -1);
    // From the edge inwards: each cut but bvNone uses up one pixel, and bvSpace does so without
    // drawing. In a panel 100 by 40, r starts as 99 by 39 and the inner cut gets 97 by 37 from (1,
    // 1).
    for (TBevelCut cut : {outer_, inner_}) {
        if (cut == bvNone)
            continue;
        if (cut != bvSpace)
            drawBevel(p, r, cut == bvRaised);
        r.adjust(1, 1, -1, -1);
    }
    if (!caption_.isEmpty()) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        // Centred in the whole widget, so the bevels do not shift the caption.
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, caption_);
    }
}

TBevelWidget::TBevelWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void TBevelWidget::SetBevel(TBevelShape shape, TBevelStyle style)
{
    shape_ = shape, style_ = style;
    update();
}

void TBevelWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // drawBevel takes the opposite flag, raised, hence the negation for bsBox.
    const bool lowered = style_ == bsLowered;
    const QRect r = rect().adjusted(0, 0, -1, -1);
    switch (shape_) {
    case bsBox: drawBevel(p, r, !lowered); break;
    case bsFrame: drawEtched(p, r, lowered); break;
    case bsTopLine: drawLine(p, r.topLeft(), r.topRight(), {0, 1}, lowered); break;
    case bsBottomLine:
        // Starts one pixel early so that the second line, a step further, still falls inside r;
        // bsRightLine does the same sideways.
        drawLine(p, r.bottomLeft() - QPoint(0, 1), r.bottomRight() - QPoint(0, 1), {0, 1}, lowered);
        break;
    case bsLeftLine: drawLine(p, r.topLeft(), r.bottomLeft(), {1, 0}, lowered); break;
    case bsRightLine: drawLine(p, r.topRight() - QPoint(1, 0), r.bottomRight() - QPoint(1, 0), {1, 0}, lowered); break;
    case bsSpacer: break;
    }
}

void TGroupFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics metrics(font());
    // A font 16 high puts the frame's top line at y 8, behind the middle of the caption.
    const int top = metrics.height() / 2;
    const QRect frame = rect().adjusted(0, top, -1, -1);
    drawEtched(p, frame, true);
    if (title().isEmpty())
        return;
    const QRect caption(8, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
    // Erases the frame line behind the caption, so it must come after drawEtched. The 4 extra
    // pixels leave 2 free on each side of the text.
    p.fillRect(caption, palette().color(QPalette::Window));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title());
}

TFocusFrame::TFocusFrame(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("focusFrame"));
}

void TFocusFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    // The two-pixel pen is centred one pixel inside the edge and so fills just the outer two
    // pixels. TFormWindow makes this widget two pixels larger on each side than its target, which
    // therefore stays uncovered.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
