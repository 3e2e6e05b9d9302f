#pragma once
#include "runtime/QvMutex.h"
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <map>
#include <set>

class QvStreamBuf;

// Substitutes one font file for another when a drawing asks for a font that the system
// cannot supply. A font-map file holds one pair a line, a font name, ';' and its
// substitute; names are matched without regard to case, ".SHX" is tried for names
// without an extension, and a substitute that names another mapped font is followed.
class QvFontMapper : public QvRxObject
{
public:
  // Reads the whole stream, each byte the character of the same value, and adds its
  // pairs; the first substitute of a name wins, also over earlier loads.
  void loadFrom(QvStreamBuf* stream);
  bool isLoaded() const;
  // The substitute stored for the name, or an empty text.
  QvString lookup(const QvString& name) const;
  // The substitute at the end of the name's chain of substitutes, or an empty text.
  QvString resolve(const QvString& name) const;

private:
  QvString lookupUpperCase(const QvString& key) const;
  QvString resolveChain(const QvString& name, std::set<QvString>& visited) const;

  mutable QvMutex m_mutex;
  // Keys in upper case; substitutes as the file writes them.
  std::map<QvString, QvString> m_map;
  bool m_loaded = false;
};

// The process-wide mapper that the host services' fallback-font operation answers
// through. loadFontMap creates it on first use; releaseFontMapper drops it, and the
// next load starts a new one.
void loadFontMap(QvStreamBuf* stream);
bool isFontMapLoaded();
// resolve chooses QvFontMapper::resolve over QvFontMapper::lookup; without a mapper the
// answer is empty.
QvString mapFontName(const QvString& name, bool resolve);
void releaseFontMapper();
