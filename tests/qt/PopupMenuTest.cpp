/*
 * Checks TPopupMenu on real Qt menus. Popup returns the choice itself, so it waits inside the
 * call, and the answer has to be queued by answerPopup beforehand.
 */
#include "ExtCtrls.h"
#include "QtFixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

// Picks the menu's second action once it is up, or closes it.
void answerPopup(bool choose)
{
    QTimer::singleShot(0, [choose] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        // The menu holds three items, but the disabled one must not be offered, which leaves two
        // actions.
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[1]->text(), QString::fromUtf8("Novo relatório"));
        if (choose) {
            menu->setActiveAction(menu->actions()[1]);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    });
}

TEST_F(QtBackendTest, APopupMenuOffersItsEnabledItemsUnderTheControlAndGivesTheChoice)
{
    ShowTestForm();
    auto* menu = new TPopupMenu(form);
    // Captions are Latin-1 bytes, \xF3 being ó; the menu must show them as the Unicode text that
    // answerPopup compares.
    for (const char* caption : {"Editar relat\xF3rio atual", "Novo relat\xF3rio", "Desligado"}) {
        auto* item = new TMenuItem(form);
        item->SetCaption(caption);
        item->SetParentComponent(menu);
    }
    menu->Items()[2]->SetEnabled(false);
    answerPopup(true);
    EXPECT_EQ(menu->Popup(Find<TControl>("medCdFilial")), menu->Items()[1]);
    answerPopup(false);
    // Without a control the menu still opens, and Escape gives null for no choice.
    EXPECT_EQ(menu->Popup(nullptr), nullptr);
}

} // namespace
