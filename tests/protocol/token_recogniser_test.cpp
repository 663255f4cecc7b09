// The token recogniser on the Lark's table: where a run starts and ends,
// which tokens end their run, and the 19-character limit.
#include "ExchangeProfile.h"
#include "TokenRecogniser.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

using namespace aviary;

namespace {

// A fresh state per call, so no run carries over between inputs; each rule that feed returns adds
// its text.
QStringList recognise(const QByteArray &bytes, Model model = Model::Lark)
{
    ExchangeState state;
    QStringList found;
    for (char c : bytes)
        if (const TokenRule *rule = TokenRecogniser::feed(state, uint8_t(c), ExchangeProfile::forModel(model).tokens))
            found.append(QString::fromLatin1(rule->text));
    return found;
}

struct Case {
    const char *name;
    QByteArray input;
    // Tokens in the order they are found; empty when none is.
    QStringList expected;
};

class Recognise : public ::testing::TestWithParam<Case>
{
};

TEST_P(Recognise, FindsExactlyTheseTokens)
{
    // The name is streamed because instances are named only by their index.
    EXPECT_EQ(recognise(GetParam().input), GetParam().expected) << GetParam().name;
}

// Nineteen bytes fill a run and the 20th byte starts a new one: after k19 BOOT matches, but with
// 18 or 20 x's before it the B falls inside a run.
const QByteArray k19 = QByteArray(19, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lark, Recognise,
    ::testing::Values(
        Case{"token alone", "CfgOK", {"CfgOK"}},
        Case{"after a CR", "\rCfgOK", {"CfgOK"}},
        Case{"inside a run", "xCfgOK", {}},
        Case{"prefix of a run matches at once", "CFGDATASENDxyz", {"CFGDATASEND"}},
        Case{"case-sensitive", "cfgok", {}},
        Case{"space ends the run", "ab BOOT", {"BOOT"}},
        Case{"'{' ends the run", "ab{BOOT", {"BOOT"}},
        Case{"0x7F ends the run", "ab\x7f" "BOOT", {"BOOT"}},
        Case{"0x80 ends the run", "ab\x80" "BOOT", {"BOOT"}},
        Case{"NUL ends the run", QByteArray("ab\0BOOT", 7), {"BOOT"}},
        Case{"a run-ending token lets the next token start", "BOOTACK", {"BOOT", "ACK"}},
        Case{"CfgOK keeps its run going", "CfgOKBOOT", {"CfgOK"}},
        Case{"VerID: keeps its run going", "VerID:ACK", {"VerID:"}},
        Case{"run of 30: token at the 20th character", k19 + "BOOT" + "xxxxxxx", {"BOOT"}},
        Case{"token at the 19th character is inside the run", QByteArray(18, 'x') + "BOOT", {}},
        Case{"token at the 21st character is inside the second run", QByteArray(20, 'x') + "BOOT", {}},
        Case{"two limits in a row", k19 + k19 + "ACK", {"ACK"}},
        Case{"identification, then a refusal", "Lark_070125\r\nCRCERROR", {"Lark_070125", "CRCERROR"}},
        Case{"earlier table entries win", "UNKNOWNCOMMAND", {"UNKNOWNCOMMAND"}},
        Case{"tokens of other models are not Lark's", "WRITEERROR MACSEND SystemTime", {}}),
    [](const auto &info) { return std::to_string(info.index); });

TEST(TokenRecogniser, TokenLengthFollowsTheRun)
{
    ExchangeState state;
    const auto &tokens = ExchangeProfile::forModel(Model::Lark).tokens;
    for (char c : QByteArray("abc"))
        TokenRecogniser::feed(state, uint8_t(c), tokens);
    // TokenLength counts the bytes of the current run and TokenBuffer holds them as a
    // NUL-terminated string.
    EXPECT_EQ(state.TokenLength, 3);
    EXPECT_STREQ(state.TokenBuffer, "abc");
    // A CR ends the run, so the length goes back to zero.
    TokenRecogniser::feed(state, '\r', tokens);
    EXPECT_EQ(state.TokenLength, 0);

    for (char c : QByteArray("CfgOK"))
        TokenRecogniser::feed(state, uint8_t(c), tokens);
    EXPECT_EQ(state.TokenLength, 5) << "CfgOK leaves TokenLength as it is";
    for (char c : QByteArray("\rACK"))
        TokenRecogniser::feed(state, uint8_t(c), tokens);
    EXPECT_EQ(state.TokenLength, 0) << "ACK resets TokenLength";
    // The run's length resets but the buffer still holds the token's text.
    EXPECT_STREQ(state.TokenBuffer, "ACK");
}

TEST(TokenRecogniser, OtherModelsUseTheirOwnOrderAndRules)
{
    // Unlike Lark's, Finch's CfgOK ends its run, so the ACK after it is found.
    EXPECT_EQ(recognise("CfgOKACK", Model::Finch), (QStringList{"CfgOK", "ACK"})) << "Finch's CfgOK ends its run";
    EXPECT_EQ(recognise("MACSEND", Model::Finch), QStringList{"MACSEND"});
    EXPECT_EQ(recognise("Wren_110301", Model::Finch), QStringList{"Wren_110301"});
    EXPECT_EQ(recognise("SystemTime", Model::Osprey), QStringList{"SystemTime"});
    EXPECT_EQ(recognise("RESET WRITEERROR", Model::Puffin), (QStringList{"RESET", "WRITEERROR"}));
    // Plover's CfgOK keeps its run as Lark's does, so the ACK is not found.
    EXPECT_EQ(recognise("CfgOKACK", Model::Plover), QStringList{"CfgOK"});
}

// A NUL is a byte like any other: after a token that keeps its run, a NUL
// neither matches that token again nor lets the bytes after it match it.
TEST(TokenRecogniser, NulAfterAKeptTokenEndsTheRunInEveryModel)
{
    for (Model model : kAllModels) {
        for (const TokenRule &rule : ExchangeProfile::forModel(model).tokens) {
            // Only tokens that keep their run are checked here.
            if (rule.endsRun)
                continue;
            const QByteArray token(rule.text);
            const QString name = QString::fromLatin1(rule.text);
            const QString where = modelId(model) + ": " + name;
            struct Input {
                QByteArray bytes;
                QStringList expected;
            };
            const Input inputs[] = {
                {"\r\n" + token + QByteArray(1, '\0') + "\r\n", {name}},
                {token + QByteArray(1, '\0') + "abcdefghijklmnop", {name}},
                {token + QByteArray(3, '\0'), {name}},
                {token + QByteArray(1, '\0') + token + QByteArray(1, '\0'), {name, name}},
                {token + QByteArray(1, '\0') + "BOOT", {name, QStringLiteral("BOOT")}},
            };
            for (const Input &in : inputs)
                EXPECT_EQ(recognise(in.bytes, model), in.expected) << where.toStdString() << " in "
                                                                   << in.bytes.toHex(' ').constData();
        }
    }
}

} // namespace
