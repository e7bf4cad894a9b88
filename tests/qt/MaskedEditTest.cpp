/*
 * Drives the test form's mask and date fields with Qt key, mouse and clipboard events, then
 * compares two sides: the text and cursor the control holds and what its QLineEdit shows. SetUp
 * shows the form with the focus in medCdFilial and counts that field's changes, so tests can type
 * into it at once, while date fields are mostly clicked first. The calendar is reached as the
 * active popup, and the context menu is answered by a timer armed before it opens. Settle then
 * lets Qt finish before results are read.
 */
#include "QtFixture.h"
#include "UserInput.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

class QtMaskedEdit : public QtBackendTest {
protected:
    void SetUp() override
    {
        // Must come first: Find and WidgetOf search the form that this call creates.
        ShowTestForm();
        code = Find<TMaskEdit>("medCdFilial");
        codeWidget = WidgetOf<QLineEdit>("medCdFilial");
        code->OnChange = [this](TObject*) { ++changes; };
    }
    TMaskEdit* code = nullptr;
    QLineEdit* codeWidget = nullptr;
    int changes = 0;
};

TEST_F(QtMaskedEdit, TypedKeysGoThroughTheMaskUpperCasedAndNoFifthCharacter)
{
    // The field's mask is '>aaaa;0; ' with room for four characters: a, b, 1 and c are taken and
    // raised to upper case, d finds no place. The refused key must not count as a change, hence 4
    // and not 5 below.
    QTest::keyClicks(codeWidget, "ab1cd");
    EXPECT_EQ(code->Text(), "AB1C");
    EXPECT_EQ(codeWidget->text(), QStringLiteral("AB1C"));
    EXPECT_EQ(codeWidget->cursorPosition(), static_cast<int>(code->CursorPosition()));
    EXPECT_EQ(changes, 4);
    QTest::keyClick(codeWidget, Qt::Key_Backspace);
    EXPECT_EQ(code->Text(), "AB1");
    QTest::keyClick(codeWidget, Qt::Key_Home);
    EXPECT_EQ(codeWidget->cursorPosition(), 0);
    QTest::keyClick(codeWidget, Qt::Key_Delete);
    // Says just that the A is gone; where the mask leaves the remaining characters is the
    // control's affair, as long as the widget shows the same EditText.
    EXPECT_EQ(code->Text().find('A'), AnsiString::npos);
    EXPECT_EQ(codeWidget->text(), QString::fromLatin1(code->EditText().c_str()));
}

TEST_F(QtMaskedEdit, TheDateMaskShowsItsBlanksAndPlacesTypedDigitsAroundTheSlashes)
{
    auto* date = WidgetOf<QLineEdit>("depDtPedIni");
    // The click near the left edge brings the focus in, after which the empty mask shows its
    // blanks.
    QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(4, 5));
    EXPECT_EQ(date->text(), QStringLiteral("__/__/____"));
    QTest::keyClicks(date, "0102");
    EXPECT_EQ(date->text(), QStringLiteral("01/02/____"));
    // Find throws unless the cast succeeds, so this also needs TDateEditPlus to be a TMaskEdit.
    // The widget's cursor must agree with the control's after the mask has placed the digits.
    EXPECT_EQ(date->cursorPosition(), static_cast<int>(Find<TMaskEdit>("depDtPedIni")->CursorPosition()));
    // The four digits fill the year; the x is no digit and no place is left for it, so it leaves
    // no trace.
    QTest::keyClicks(date, "2024x");
    EXPECT_EQ(date->text(), QStringLiteral("01/02/2024"));
    EXPECT_EQ(Find<TMaskEdit>("depDtPedIni")->Text(), "01/02/2024");
}

TEST_F(QtMaskedEdit, SelectAllAndDeleteClearsAsTheUserDoes)
{
    QTest::keyClicks(codeWidget, "12");
    // Typing "12" has already counted two changes. From zero, the deletion of both characters has
    // to arrive as one change, not one per character.
    changes = 0;
    QTest::keyClick(codeWidget, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(codeWidget->hasSelectedText());
    QTest::keyClick(codeWidget, Qt::Key_Delete);
    EXPECT_EQ(code->Text(), "");
    EXPECT_EQ(changes, 1);
    QTest::keyClicks(codeWidget, "9");
    QTest::keyClick(codeWidget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(codeWidget, "z"); // typing over a whole selection replaces it
    EXPECT_EQ(code->Text(), "Z");
}

TEST_F(QtMaskedEdit, PastedTextIsTypedCharacterByCharacterThroughTheMask)
{
    // Traced through the mask: x gives X, 9 stays, '-' is skipped without ending the paste, k
    // gives K, 7 stays, and q comes too late.
    QApplication::clipboard()->setText(QStringLiteral("x9-k7q"));
    QTest::keyClick(codeWidget, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(code->Text(), "X9K7"); // '-' refused, the fifth character too
}

TEST_F(QtMaskedEdit, ARejectedFocusKeepsTheKeysAwayFromTheField)
{
    // keys reach only the field that holds the focus; a disabled one shows what code wrote
    auto* name = WidgetOf<QLineEdit>("edtNmFilial");
    Find<TEdit>("edtNmFilial")->SetText("Matriz");
    // The keys are sent straight to the widget, past Qt's usual choice of the focused one, so the
    // field itself has to turn them down.
    QTest::keyClicks(name, "abc");
    EXPECT_EQ(Find<TEdit>("edtNmFilial")->Text(), "Matriz");
    EXPECT_EQ(name->text(), QStringLiteral("Matriz"));
}

TEST_F(QtMaskedEdit, TheDateEditShowsAValidDateInItsColourWithTheWeekdayAndTakesACalendarChoice)
{
    auto* start = Find<TDateEditPlus>("depDtPedIni");
    auto* widget = WidgetOf<QLineEdit>("depDtPedIni");
    int dateChanges = 0;
    start->OnChange = [&](TObject*) { ++dateChanges; };
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, 5));
    // 18/12/2026 is a Friday, hence "Sexta" in the tool tip. The Backspace below leaves an
    // incomplete date, which must lose both the blue and the weekday.
    QTest::keyClicks(widget, "18122026");
    EXPECT_EQ(widget->palette().color(QPalette::Active, QPalette::Text), QColor(0, 0, 0xFF));
    EXPECT_EQ(widget->toolTip(), QStringLiteral("Sexta"));
    QTest::keyClick(widget, Qt::Key_Backspace);
    EXPECT_NE(widget->palette().color(QPalette::Active, QPalette::Text), QColor(0, 0, 0xFF));
    EXPECT_EQ(widget->toolTip(), QString());

    // The calendar button is a child of the line edit. It takes no focus itself, so the focus
    // change logged below has to come from what its click does.
    auto* button = widget->findChild<QToolButton*>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(WidgetOf("depDtPedFin"), Qt::LeftButton, {}, QPoint(4, 5));
    // Cleared after the other date field has the focus, so that the log holds just the exit and
    // enter caused by the button.
    log.clear();
    dateChanges = 0;
    button->click(); // the field takes the focus, with the other field's exit
    EXPECT_EQ(log, (std::vector<AnsiString>{"exit depDtPedFin", "enter depDtPedIni"}));
    auto* calendar = QApplication::activePopupWidget()
                         ? QApplication::activePopupWidget()->findChild<QCalendarWidget*>()
                         : nullptr;
    ASSERT_TRUE(calendar);
    // Emits the calendar's own signal in place of a click on a day cell, whose position depends on
    // month and style. The choice must then write the text, fire OnChange and close the popup.
    emit calendar->clicked(QDate(2024, 3, 15));
    Settle();
    EXPECT_EQ(start->Text(), "15/03/2024");
    EXPECT_EQ(widget->text(), QStringLiteral("15/03/2024"));
    EXPECT_GT(dateChanges, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Qt reports no focus widget while none of its windows is active, so the main window must be
    // active again before QtFocus is asked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
    EXPECT_EQ(QtFocus(), "depDtPedIni");

    // "Hoje" under the calendar takes today's date.
    button->click();
    auto* today = QApplication::activePopupWidget()
                      ? QApplication::activePopupWidget()->findChild<QPushButton*>("calendarToday")
                      : nullptr;
    ASSERT_TRUE(today);
    EXPECT_EQ(today->text(), QStringLiteral("Hoje"));
    today->click();
    Settle();
    EXPECT_EQ(start->Text(), DateToStr(Date()));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Chooses the item of the context menu once it is up, or closes it; records what it offered.
void answerMenu(const QString& item, QStringList& offered)
{
    // Call this before the action that opens the menu: the timer fires on the next pass of the
    // event loop, when the menu has to be the active popup. The item is copied into the timer, but
    // `offered` is held by reference and must outlive it.
    QTimer::singleShot(0, [item, &offered] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        // One list serves several menus in a test, so the texts of the previous one go first.
        offered.clear();
        for (QAction* a : menu->actions())
            offered << a->text();
        for (QAction* a : menu->actions())
            if (a->text() == item) {
                menu->setActiveAction(a);
                // Return picks the active action as a user would. Leaving here keeps the Escape
                // below for a menu in which no text matched.
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        QTest::keyClick(menu, Qt::Key_Escape);
    });
}

TEST_F(QtMaskedEdit, ARightClickOrTheMenuKeysOnADateFieldOfferThePeriodsForBothFields)
{
    auto* start = Find<TDateEditPlus>("depDtPedIni");
    auto* end = Find<TDateEditPlus>("depDtPedFin");
    QStringList offered;
    const TDateRange lastMonth = PresetRange(TDatePreset::MesPassado, Date());
    // The menu opens on the end field, yet the choice must fill both: the start field takes From
    // and the end field To.
    answerMenu(QString::fromUtf8("Mês passado"), offered);
    QTest::mouseClick(WidgetOf("depDtPedFin"), Qt::RightButton, {}, QPoint(4, 5));
    Settle();
    EXPECT_EQ(offered, (QStringList{"Hoje", "Ontem", "Esta semana", QString::fromUtf8("Este mês"),
                                    QString::fromUtf8("Mês passado"), QString::fromUtf8("Últimos 30 dias"), "Este ano",
                                    "Ano passado"}));
    EXPECT_EQ(start->Text(), DateToStr(lastMonth.From));
    EXPECT_EQ(end->Text(), DateToStr(lastMonth.To));
    EXPECT_EQ(WidgetOf<QLineEdit>("depDtPedIni")->text().toStdString(), DateToStr(lastMonth.From));
    EXPECT_EQ(form->ActiveControl(), end) << "the right click took the focus there";

    for (auto [key, modifiers] : {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                  std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()}}) {
        // Empties the start field in both rounds, so that the second key cannot pass on the date
        // written by the first.
        User::Clear(start);
        answerMenu("Hoje", offered);
        QTest::keyClick(WidgetOf("depDtPedFin"), key, modifiers);
        Settle();
        EXPECT_EQ(start->Text(), DateToStr(Date())) << key;
        EXPECT_EQ(end->Text(), DateToStr(Date())) << key;
    }
    answerMenu("", offered); // closed: nothing changes
    QTest::mouseClick(WidgetOf("depDtPedIni"), Qt::RightButton, {}, QPoint(4, 5));
    Settle();
    // Still today's date from the loop above, as Escape chose nothing.
    EXPECT_EQ(start->Text(), DateToStr(Date()));
}

} // namespace
