#include "services/QvMessageTable.h"

#include <algorithm>
#include <iterator>

namespace {

struct MessageEntry
{
  int code;
  const char16_t* text;
};

// Sorted by code. Codes inside the table without a text of their own answer with an empty text.
constexpr MessageEntry kMessages[] = {
    {0, u"No error"},
    {4, u"Not Applicable"},
    {5, u"Invalid input"},
    {7, u"Out of memory"},
    {17, u"Key Not Found"},
    {18, u"Duplicate Key"},
    {19, u"Invalid index"},
    {22, u"Invalid Extents"},
    {24, u"Invalid Key"},
    {29, u"Unexpected end of file"},
    {35, u"File not found"},
    {38, u"Not opened for write"},
    {39, u"Not that kind of class"},
    {42, u"Invalid ResBuf"},
    {79, u"General modeling failure"},
    {80, u"Out of range"},
    {82, u"Degenerate geometry"},
    {83, u"Invalid axis"},
    {114, u"Not initialized yet"},
    {124, u"Not Implemented"},
    {141, u"Extended error"},
    {461, u"Error unloading module \"%ls\"\nQvError: %ls"},
    {462, u"Object of class %ls can't be cast to %ls."},
};

}

const char16_t* messageTableText(int resultCode)
{
  if (resultCode < 0 || resultCode >= kMessageTableSize)
    return nullptr;
  const auto* entry = std::lower_bound(std::begin(kMessages), std::end(kMessages), resultCode,
                                       [](const MessageEntry& e, int code) { return e.code < code; });
  if (entry != std::end(kMessages) && entry->code == resultCode)
    return entry->text;
  return u"";
}
