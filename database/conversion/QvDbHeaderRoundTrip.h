#pragma once

class QvDbDatabase;
class QvDbDictionary;
class QvResBuf;
class QvString;
template <class T> class QvSmartPtr;

// Header values that an older release had no place for come back from the stores the
// drawing kept them in, the dictionary "ACDBHEADERROUNDTRIPXREC" and the variable
// dictionary "AcDbVariableDictionary" of the named objects.

// R14 and older: the round-trip dictionary's entries. A broken entry ends the pass
// with warning 44, keeping what was taken before it; a dimension variable refused is
// warning 140 and the pass goes on.
void upgradeHeaderFromR14Data(QvDbDatabase* database);
// 2000 and older: the later variables of the variable dictionary (the first nine
// entries erased, the others kept), the colour and material dictionaries that the
// round-trip dictionary names when the drawing lacks them, then the round-trip
// dictionary goes; last the drawing properties of "DWGPROPS".
void upgradeHeaderFromR15Data(QvDbDatabase* database);
// Later drawings: DRAWORDERCTL, HPINHERIT and HPORIGIN of the variable dictionary,
// whose entries stay.
void takeVariableDictionaryHeaderValues(QvDbDatabase* database);
// Removes the entry from the round-trip dictionary and, when it is an xrecord, hands out
// its data and erases it: false when there is none. Data that is empty or begins with
// another group code throws 42 (the xrecord stays, its entry gone).
bool takeRoundTripEntry(QvDbDictionary* store, QvSmartPtr<QvResBuf>& data, const QvString& name, int code);

// The writing side, for a conversion to an older release. R14 and older: the round-trip
// dictionary made anew with the 31 header entries and, when a dimension variable is off
// its default for the drawing's measurement, "DIMSTYLEDATA".
void writeHeaderRoundTripR14(QvDbDatabase* database);
// 2004 and older: the variable dictionary's entries of values off their defaults (the
// last five also when they differ from what the variable holds), and "COLORDICT" and
// "MATERIALDICT" in the round-trip dictionary for the dictionaries that are there.
void writeHeaderRoundTripR15(QvDbDatabase* database);
