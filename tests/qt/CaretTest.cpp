#include "QtFixture.h"

#include <QLineEdit>
#include <QtTest/QTest>

namespace {

// How the focus comes into the field after its text was typed.
enum class Entry { ClickAt, TabForward, TabBack };

struct CaretCase {
    const char* field;
    const char* before; // typed into the field first
    const char* away;   // then the focus goes there (for Tab, the field's neighbour in tab order)
    Entry entry;
    int at;            // ClickAt: the position Qt places the caret at by the click
    const char* typed; // typed once the field has the focus again
    const char* shown; // the field's edit text afterwards
};

const CaretCase kCases[] = {
    // A click into an empty field, wherever it falls, starts the typing at the first position.
    {"depDtPedIni", "", "depDtPedFin", Entry::ClickAt, 7, "01062026", "01/06/2026"},
    {"depDtPedIni", "", "depDtPedFin", Entry::ClickAt, 0, "01062026", "01/06/2026"},
    // A click into the blank part goes to the first free position.
    {"depDtPedIni", "010", "depDtPedFin", Entry::ClickAt, 8, "6", "01/06/____"},
    {"medCdFilial", "12", "depDtPedFin", Entry::ClickAt, 3, "3", "123 "},
    // A click into the typed part puts the caret where it fell.
    {"depDtPedIni", "01062026", "depDtPedFin", Entry::ClickAt, 1, "9", "09/06/2026"},
    // Entering by Tab or Shift+Tab selects the text: typing replaces it.
    {"depDtPedIni", "01062026", "rbtTodosCliente", Entry::TabForward, 0, "2", "2_/__/____"},
    {"depDtPedIni", "01062026", "depDtPedFin", Entry::TabBack, 0, "3", "3_/__/____"},
    {"medCdFilial", "0099", "rbtTodosCliente", Entry::TabBack, 0, "2", "2   "},
};

class QtCaret : public QtBackendTest {
protected:
    void SetUp() override { ShowTestForm(); }
    // The first x at which a click puts Qt's caret at pos.
    static int xOf(QLineEdit* edit, int pos)
    {
        for (int x = 0; x < edit->width(); ++x)
            if (edit->cursorPositionAt(QPoint(x, edit->height() / 2)) == pos)
                return x + 1;
        ADD_FAILURE() << "no x for position " << pos;
        return 0;
    }
};

TEST_F(QtCaret, AClickPastTheTextStartsAtTheFirstFreePositionAndEnteringByKeySelectsTheText)
{
    for (const CaretCase& c : kCases) {
        auto* field = Find<TCustomEdit>(c.field);
        auto* widget = WidgetOf<QLineEdit>(c.field);
        field->SetText("");
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(xOf(widget, 0), widget->height() / 2));
        QTest::keyClicks(widget, c.before);
        QTest::mouseClick(WidgetOf(c.away), Qt::LeftButton, {}, QPoint(3, 3));
        ASSERT_EQ(ControlName(form->ActiveControl()), c.away) << c.field << " " << c.typed;
        if (c.entry == Entry::ClickAt)
            QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(xOf(widget, c.at), widget->height() / 2));
        else
            QTest::keyClick(WidgetOf(c.away), Qt::Key_Tab,
                            c.entry == Entry::TabBack ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_EQ(ControlName(form->ActiveControl()), c.field) << c.typed;
        if (c.entry != Entry::ClickAt) {
            EXPECT_EQ(widget->selectedText(), widget->text()) << c.field << " " << c.typed;
        }
        QTest::keyClicks(widget, c.typed);
        EXPECT_EQ(widget->text(), QString::fromLatin1(c.shown)) << c.field << " " << c.before << " " << c.typed;
        EXPECT_EQ(field->EditText(), c.shown) << c.field << " " << c.typed;
    }
}

} // namespace
