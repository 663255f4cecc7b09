/*
 * Turns a WriteEnd into one log sentence about what the device holds. When nothing past the
 * confirmed parts can have arrived (refused, or sent no more than confirmed), the certain wording
 * from certainLine is used. Otherwise the parts are split into confirmed, maybe written and still
 * old ranges, and these are joined into one sentence. Every text is a ProgramText whose %1 and %2
 * are filled with arg.
 */
#include "WriteEnd.h"

#include "ProgramText.h"

#include <QStringList>

namespace aviary {

namespace {

const ProgramText kPart("WriteEndPart", "part %1");
const ProgramText kParts("WriteEndParts", "parts %1–%2");
const ProgramText kNotWrittenAtAll("WriteNotWritten", "The configuration was not written; nothing was written");
const ProgramText kNothingWritten("WriteNothingWritten", "nothing was written");
const ProgramText kPartOneStays("WritePartOneStays", "part 1 stays written in the device");
const ProgramText kPartsStay("WritePartsStay", "parts 1 to %1 stay written in the device");
const ProgramText kPartNotWritten("WritePartNotWritten", "Part %1 of the configuration was not written; %2");
const ProgramText kPartNotConfirmed("WritePartNotConfirmed", "Part %1 of the configuration was not confirmed");
const ProgramText kNotConfirmed("WriteNotConfirmed", "The configuration was not confirmed");
const ProgramText kAdvice("WriteReadBackAdvice", "read it back or write again");
const ProgramText kNewOrOld("WriteNewOrOld", "%1; the device may hold the new configuration or the old one; %2");
const ProgramText kHoldsNew("WriteHoldsNew", "holds %1 of the new configuration");
const ProgramText kMayHoldNewOne("WriteMayHoldNewOne", "may hold %1 of the new one");
const ProgramText kMayHoldNew("WriteMayHoldNew", "may hold %1 of the new configuration");
const ProgramText kHoldsOld("WriteHoldsOld", "holds %1 of the old");
const ProgramText kAndOld("WriteAndOld", "%1 of the old");
const ProgramText kDeviceHolds("WriteDeviceHolds", "%1; the device %2 and %3; %4");
const ProgramText kEarlyPartAnswer("WriteEarlyPartAnswer", "A \"CfgOK\" came before part %1 had gone out; it answers nothing");
const ProgramText kEarlyAnswer("WriteEarlyAnswer",
                               "A \"CfgOK\" came before the configuration had gone out; it answers nothing");

QString partsText(int first, int last)
{
    // One part gives "part 3", a range gives "parts 2–4".
    return first == last ? kPart.arg(first) : kParts.arg(first).arg(last);
}

// Nothing past the confirmed parts reached the device.
QString certainLine(const WriteEnd &end)
{
    if (!end.answeredPerPart)
        return kNotWrittenAtAll;
    // The part after the confirmed ones is the one that failed: confirmed 2 gives "Part 3 ... not
    // written; parts 1 to 2 stay written in the device".
    const int failed = end.confirmed + 1;
    const QString kept = end.confirmed == 0   ? kNothingWritten.text()
                         : end.confirmed == 1 ? kPartOneStays.text()
                                              : kPartsStay.arg(end.confirmed);
    return kPartNotWritten.arg(failed).arg(kept);
}

} // namespace

QString WriteEnd::line() const
{
    if (refused || sent <= confirmed)
        return certainLine(*this);
    const QString what = answeredPerPart ? kPartNotConfirmed.arg(confirmed + 1) : kNotConfirmed.text();
    // With nothing confirmed and every part sent, any part may be new or old, so no ranges are
    // listed.
    if (confirmed == 0 && sent >= parts)
        return kNewOrOld.arg(what, kAdvice.text());
    // Example: parts 4, confirmed 1, sent 3 gives "holds part 1 of the new configuration", "may
    // hold parts 2–3 of the new one" and "holds part 4 of the old".
    QStringList holds;
    if (confirmed > 0)
        holds << kHoldsNew.arg(partsText(1, confirmed));
    holds << (confirmed > 0 ? kMayHoldNewOne : kMayHoldNew).arg(partsText(confirmed + 1, sent));
    if (sent < parts)
        holds << (confirmed > 0 ? kHoldsOld : kAndOld).arg(partsText(sent + 1, parts));
    // holds always has at least two entries here, so the join is never empty. The last entry is
    // taken out and placed after "and" in the sentence.
    const QString last = holds.takeLast();
    return kDeviceHolds.arg(what, holds.join(QStringLiteral(", ")), last, kAdvice.text());
}

QString earlyAnswerLine(int part)
{
    // part 0 or below gives the wording for the whole configuration.
    return part > 0 ? kEarlyPartAnswer.arg(part) : kEarlyAnswer.text();
}

} // namespace aviary
