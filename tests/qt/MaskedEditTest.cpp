#include "QtFixture.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

class QtMaskedEdit : public QtBackendTest {
protected:
    void SetUp() override
    {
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
    EXPECT_EQ(code->Text().find('A'), AnsiString::npos);
    EXPECT_EQ(codeWidget->text(), QString::fromLatin1(code->EditText().c_str()));
}

TEST_F(QtMaskedEdit, TheDateMaskShowsItsBlanksAndPlacesTypedDigitsAroundTheSlashes)
{
    auto* date = WidgetOf<QLineEdit>("depDtPedIni");
    QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(4, 5));
    EXPECT_EQ(date->text(), QStringLiteral("__/__/____"));
    QTest::keyClicks(date, "0102");
    EXPECT_EQ(date->text(), QStringLiteral("01/02/____"));
    EXPECT_EQ(date->cursorPosition(), static_cast<int>(Find<TMaskEdit>("depDtPedIni")->CursorPosition()));
    QTest::keyClicks(date, "2024x");
    EXPECT_EQ(date->text(), QStringLiteral("01/02/2024"));
    EXPECT_EQ(Find<TMaskEdit>("depDtPedIni")->Text(), "01/02/2024");
}

TEST_F(QtMaskedEdit, SelectAllAndDeleteClearsAsTheUserDoes)
{
    QTest::keyClicks(codeWidget, "12");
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
    QApplication::clipboard()->setText(QStringLiteral("x9-k7q"));
    QTest::keyClick(codeWidget, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(code->Text(), "X9K7"); // '-' refused, the fifth character too
}

TEST_F(QtMaskedEdit, ARejectedFocusKeepsTheKeysAwayFromTheField)
{
    // keys reach only the field that holds the focus; a disabled one shows what code wrote
    auto* name = WidgetOf<QLineEdit>("edtNmFilial");
    Find<TEdit>("edtNmFilial")->SetText("Matriz");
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
    QTest::keyClicks(widget, "18122026");
    EXPECT_EQ(widget->palette().color(QPalette::Active, QPalette::Text), QColor(0, 0, 0xFF));
    EXPECT_EQ(widget->toolTip(), QStringLiteral("Sexta"));
    QTest::keyClick(widget, Qt::Key_Backspace);
    EXPECT_NE(widget->palette().color(QPalette::Active, QPalette::Text), QColor(0, 0, 0xFF));
    EXPECT_EQ(widget->toolTip(), QString());

    auto* button = widget->findChild<QToolButton*>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(WidgetOf("depDtPedFin"), Qt::LeftButton, {}, QPoint(4, 5));
    log.clear();
    dateChanges = 0;
    button->click(); // the field takes the focus, with the other field's exit
    EXPECT_EQ(log, (std::vector<AnsiString>{"exit depDtPedFin", "enter depDtPedIni"}));
    auto* calendar = QApplication::activePopupWidget()
                         ? QApplication::activePopupWidget()->findChild<QCalendarWidget*>()
                         : nullptr;
    ASSERT_TRUE(calendar);
    emit calendar->clicked(QDate(2024, 3, 15));
    Settle();
    EXPECT_EQ(start->Text(), "15/03/2024");
    EXPECT_EQ(widget->text(), QStringLiteral("15/03/2024"));
    EXPECT_GT(dateChanges, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
    EXPECT_EQ(QtFocus(), "depDtPedIni");
}

} // namespace
