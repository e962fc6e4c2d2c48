// What the shadow plug-in's settings and regulation dialogs share: their text items read and
// written as C strings, lengths shown and read in the document's units and length format, and
// clock times typed as hours[:minutes[:seconds]].
#pragma once

#include <cstdint>
#include <string>

#include "MacTypes.h"

class CDialog;
class DPPlugin;

// The text of a text item (at most 255 characters); empty when the dialog has no such item.
std::string UmbItemText(CDialog* dialog, SInt16 item);
// Sets a text item's text (cut to 255 characters); nothing when there is no such item.
void UmbSetItemText(CDialog* dialog, SInt16 item, const std::string& text);
// The static text of an error item, for alert 7012.
void UmbShowItemAlert(CDialog* dialog, SInt16 item);

// A length of the document's model unit written in its length format (short unit names), cut to
// at most 11 characters. Without a document: feet, in the program's length format.
std::string UmbLengthText(DPPlugin& owner, double value);
// The same, not cut: for texts that name a length.
std::string UmbWholeLengthText(DPPlugin& owner, double value);

// Reads hours[:minutes[:seconds]] as the dialogs' scanning does: numbers separated by single
// colons, each after optional blanks; with `fractional` the numbers are read as decimals and cut
// toward zero ("7.9" is 7), otherwise as whole numbers (a number ends at the first other
// character). The numbers not typed are 0. False when no number starts the text, or when the
// time lies outside 0:00:00-24:00:00 or has minutes or seconds of 60 or more.
bool UmbReadClockTime(const std::string& text, bool fractional, std::int32_t time[3]);
// "h:mm" with the hour in `width` places (0: as long as it is): the times the dialogs show.
std::string UmbClockText(std::int32_t hours, std::int32_t minutes, int width);
