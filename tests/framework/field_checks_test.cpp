// The repairing field checks: the rules themselves and their binding to an
// edit box (while typing, on leaving).
#include "FieldCheckBinding.h"
#include "TypingLimit.h"
#include "FieldChecks.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace aviary;

namespace {

// One row drives both tests below: the change check runs while typing, the exit check on leaving,
// and maxLength is given to the box only when it is above 0, so 0 keeps QLineEdit's own limit. For
// "ip octet 300", Decimal keeps "300" as typed, and IpOctet turns it into "255" on leaving.
struct Case {
    const char *name;
    ChangeCheck change;
    ExitCheck exit;
    int maxLength;
    const char *typed;      // typed key by key into an empty box
    const char *afterTyping;
    const char *afterLeaving;
};

// Hex keeps digits and capital A to F, so "fFg9" gives "F9". Ping times go to the nearest ten
// within 10 to 1000, so 25 gives 30 and 24 gives 20. Ping intervals stay within 30 to 2000. A
// short account becomes "0000". A password under six characters takes the fixed value shown. The
// 995 row has maxLength 0 because QLineEdit cuts longer text to its limit, so a limit of 3 could
// not hold "1000".
const Case kCases[] = {
    {"decimal filter", ChangeCheck::Decimal, ExitCheck::None, 0, "1a2B", "12", "12"},
    {"hex filter keeps capitals", ChangeCheck::Hex, ExitCheck::None, 0, "1a2B", "12B", "12B"},
    {"hex filter drops lower case", ChangeCheck::Hex, ExitCheck::None, 0, "fFg9", "F9", "F9"},
    {"length: empty becomes 0", ChangeCheck::Hex, ExitCheck::Length, 2, "", "", "0"},
    {"length: text stays", ChangeCheck::Hex, ExitCheck::Length, 2, "A", "A", "A"},
    {"ip octet 300", ChangeCheck::Decimal, ExitCheck::IpOctet, 3, "300", "300", "255"},
    {"ip octet 256", ChangeCheck::Decimal, ExitCheck::IpOctet, 3, "256", "256", "255"},
    {"ip octet 255 stays", ChangeCheck::Decimal, ExitCheck::IpOctet, 3, "255", "255", "255"},
    {"ip octet empty", ChangeCheck::Decimal, ExitCheck::IpOctet, 3, "", "", "0"},
    {"ip octet letters only", ChangeCheck::Decimal, ExitCheck::IpOctet, 3, "ab", "", "0"},
    {"9999 limit", ChangeCheck::Decimal, ExitCheck::Int9999, 5, "10000", "10000", "9999"},
    {"9999 stays", ChangeCheck::Decimal, ExitCheck::Int9999, 4, "9999", "9999", "9999"},
    {"9999 empty", ChangeCheck::Decimal, ExitCheck::Int9999, 4, "", "", "0"},
    {"65535 limit", ChangeCheck::Decimal, ExitCheck::Word65535, 5, "65536", "65536", "65535"},
    {"65535 stays", ChangeCheck::Decimal, ExitCheck::Word65535, 5, "65535", "65535", "65535"},
    {"65535 huge", ChangeCheck::Decimal, ExitCheck::Word65535, 5, "99999", "99999", "65535"},
    {"65535 empty", ChangeCheck::Decimal, ExitCheck::Word65535, 5, "", "", "0"},
    {"account two characters", ChangeCheck::Hex, ExitCheck::Account, 4, "AB", "AB", "0000"},
    {"account four digits stay", ChangeCheck::Hex, ExitCheck::Account, 4, "00AB", "00AB", "00AB"},
    {"account typed lower case", ChangeCheck::Hex, ExitCheck::Account, 4, "abcd", "", "0000"},
    {"password five characters", ChangeCheck::None, ExitCheck::Password, 6, "12345", "12345", "680975"},
    {"password six characters", ChangeCheck::None, ExitCheck::Password, 6, "abc123", "abc123", "abc123"},
    {"password empty", ChangeCheck::None, ExitCheck::Password, 6, "", "", "680975"},
    {"ping 25 rounds up", ChangeCheck::Decimal, ExitCheck::PingTime, 3, "25", "25", "30"},
    {"ping 24 rounds down", ChangeCheck::Decimal, ExitCheck::PingTime, 3, "24", "24", "20"},
    {"ping 3 becomes 10", ChangeCheck::Decimal, ExitCheck::PingTime, 3, "3", "3", "10"},
    {"ping 0 becomes 10", ChangeCheck::Decimal, ExitCheck::PingTime, 3, "0", "0", "10"},
    {"ping empty becomes 10", ChangeCheck::Decimal, ExitCheck::PingTime, 3, "", "", "10"},
    {"ping 995 becomes 1000", ChangeCheck::Decimal, ExitCheck::PingTime, 0, "995", "995", "1000"},
    {"ping 120 stays", ChangeCheck::Decimal, ExitCheck::PingTime, 3, "120", "120", "120"},
    {"ping interval 10 becomes 30", ChangeCheck::Decimal, ExitCheck::PingInterval, 4, "10", "10", "30"},
    {"ping interval 2500 becomes 2000", ChangeCheck::Decimal, ExitCheck::PingInterval, 4, "2500", "2500", "2000"},
    {"ping interval empty becomes 30", ChangeCheck::Decimal, ExitCheck::PingInterval, 4, "", "", "30"},
    {"ping interval 30 and 2000 stay", ChangeCheck::Decimal, ExitCheck::PingInterval, 4, "2000", "2000", "2000"},
};

// Empty fixture: it exists only so the rows can be given as parameters.
class FieldCheckTest : public ::testing::TestWithParam<Case>
{
};

// Filters the whole typed string in one call, with no widget, so maxLength plays no part here.
TEST_P(FieldCheckTest, PureRules)
{
    const Case &c = GetParam();
    // The exit check gets the filtered text, just as the bound box has it when focus leaves.
    const QString afterTyping = applyChangeCheck(c.change, QString::fromLatin1(c.typed));
    EXPECT_EQ(afterTyping, QString::fromLatin1(c.afterTyping));
    EXPECT_EQ(applyExitCheck(c.exit, afterTyping), QString::fromLatin1(c.afterLeaving));
}

// The same rows through a real QLineEdit; the focus-out is sent directly, so the window never has
// to be shown.
TEST_P(FieldCheckTest, TypingIntoABoundBoxAndLeavingIt)
{
    const Case &c = GetParam();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    auto *next = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(next);
    if (c.maxLength > 0)
        edit->setMaxLength(c.maxLength);
    FieldCheckBinding::bind(edit, c.change, c.exit);

    // The user clears what the box held, then types.
    edit->setText(QStringLiteral("1"));
    // Clearing the old "1" with a key press, as a user would, leaves the box empty before the
    // typing starts.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // keyClicks sends one key event per character, so the change check runs after each one: "1a2B"
    // under Decimal refuses 'a' and 'B' and leaves "12".
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.afterTyping));

    // A tab focus-out counts as leaving the box; a popup focus-out does not, as
    // OpeningAMenuIsNotLeavingTheBox shows.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &leave);
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.afterLeaving));
}

// Test names may hold only letters, digits and '_', so every other character becomes '_': "length:
// empty becomes 0" becomes "length__empty_becomes_0".
INSTANTIATE_TEST_SUITE_P(Family, FieldCheckTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// The refused 'x' leaves both the text and the cursor at 2, so the '9' goes in there: "12" + "9" +
// "34" gives "12934".
TEST(FieldCheckBinding, FilterKeepsTheCursorWhereTheUserTypes)
{
    QLineEdit edit;
    FieldCheckBinding::bind(&edit, ChangeCheck::Decimal, ExitCheck::None);
    QTest::keyClicks(&edit, "1234");
    edit.setCursorPosition(2);
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(edit.text(), "1234");
    EXPECT_EQ(edit.cursorPosition(), 2);
    QTest::keyClicks(&edit, "9");
    EXPECT_EQ(edit.text(), "12934");
}

// setText goes through the same filter: under Hex, "0x1F-zz" keeps only '0', '1' and 'F'.
TEST(FieldCheckBinding, PastedAndProgrammaticTextIsFilteredToo)
{
    QLineEdit edit;
    FieldCheckBinding::bind(&edit, ChangeCheck::Hex, ExitCheck::None);
    edit.setText("0x1F-zz");
    EXPECT_EQ(edit.text(), "01F");
}

TEST(FieldCheckBinding, AValueTheProgramPutThereStaysUntilTheUserEditsIt)
{
    // A test time of 65535 from the device in the four-character box whose
    // check makes 9999 of anything larger: shown whole, kept when the box is
    // merely passed through; once edited, typing and checks apply again.
    QLineEdit edit;
    // The typing limit is 4, and showWhole then puts a five-character value past it.
    setTypingLimit(&edit, 4);
    FieldCheckBinding::bind(&edit, ChangeCheck::Decimal, ExitCheck::Int9999);
    showWhole(&edit, QStringLiteral("65535"));
    EXPECT_EQ(edit.text(), "65535");
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &leave);
    EXPECT_EQ(edit.text(), "65535");

    // Backspace at position 1 removes the leading '6', which leaves four characters, so the limit
    // applies again.
    edit.setCursorPosition(1);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "5535");
    EXPECT_EQ(edit.maxLength(), 4) << "the typing limit is back once the text fits it";
    // The box is full at four characters, so the typed '9' is refused.
    QTest::keyClicks(&edit, "9");
    EXPECT_EQ(edit.text(), "5535");
    // After it is emptied and left, Int9999 turns "" into "0".
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QApplication::sendEvent(&edit, &leave);
    EXPECT_EQ(edit.text(), "0") << "an emptied box is repaired";
}

// A popup focus-out leaves "123" alone; calling runExitCheck through FieldCheckBinding::of applies
// the password rule, the same as for the short rows in the table.
TEST(FieldCheckBinding, OpeningAMenuIsNotLeavingTheBox)
{
    QLineEdit edit;
    FieldCheckBinding::bind(&edit, ChangeCheck::None, ExitCheck::Password);
    QTest::keyClicks(&edit, "123");
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(&edit, &popup);
    EXPECT_EQ(edit.text(), "123");
    FieldCheckBinding::of(&edit)->runExitCheck();
    EXPECT_EQ(edit.text(), "680975");
}

// The window is shown and made active so that Tab really moves focus to the next box, and that
// real move caps "999" at "255".
TEST(FieldCheckBinding, RealFocusChangeRunsTheExitCheck)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    auto *next = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(next);
    FieldCheckBinding::bind(edit, ChangeCheck::Decimal, ExitCheck::IpOctet);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(edit, "999");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(edit->text(), "255");
}

TEST(FieldChecks, TextThatIsNotANumberIsLeftForTheCallerToReport)
{
    // Only reachable when text is put in without the change filter.
    EXPECT_EQ(applyExitCheck(ExitCheck::IpOctet, "1x"), "1x");
    // A 24-digit number is still capped at 65535, unlike "1x", which is not a number and is left
    // as it is.
    EXPECT_EQ(applyExitCheck(ExitCheck::Word65535, "123456789012345678901234"), "65535");
}

} // namespace
