#pragma once
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class QvDbDatabase;

// One entry of a drawing's list of the outside files it depends on: the kind of
// dependency (its feature, as "Acad:Image") and the file name as its owners store it,
// shared by its owners through a use count, with where the host found the file and the
// file's time stamp and size.
class QvFileDependencyInfo : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvFileDependencyInfo);

public:
  // Every field.
  void copyContentsFrom(const QvRxObject* source) override;

  // Where the host's search found the file; empty until a search succeeds.
  QvString foundPath;
  QvString fileName;
  // A third name, kept and copied with the entry.
  QvString extraName;
  // Kept for referenced drawings: their FINGERPRINTGUID and VERSIONGUID.
  QvString fingerprint;
  QvString versionStamp;
  QvString feature;
  // Set when the entry is made and when a refresh finds the file different.
  bool changed = false;
  bool affectsGraphics = false;
  // The stable index of the entry in its list, from 1; above kNestedIndexBase for an
  // entry taken in from a referenced drawing's list by a walk.
  std::uint32_t index = 0;
  std::int32_t fileTime = 0;
  std::int32_t fileSize = 0;
  std::int32_t useCount = 0;
};

// The list of the outside files a drawing depends on, one per database: an entry for
// each (feature, file name) pair that some live object uses, keyed by the feature
// followed by the file name (letter case counts). Each key keeps the index it was first
// given, released or not; index 0 is never given. Lookups that refresh ask the host to
// find the file and drop the entry when it cannot; indexes above kNestedIndexBase are
// taken less kNestedIndexBase. Result codes: eOk, eKeyNotFound for a key without entry
// or a file not found, eInvalidIndex for an empty or unknown index.
class QvFileDependencyManager : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvFileDependencyManager);

public:
  static constexpr std::uint32_t kNestedIndexBase = 65536;

  explicit QvFileDependencyManager(QvDbDatabase* database = nullptr);
  ~QvFileDependencyManager() override;

  // The entry's index: a present key gains one use unless keepCount is set; otherwise a
  // new entry with one use, marked changed. No search for the file here.
  std::int32_t addEntry(const QvString& feature, const QvString& fileName, bool affectsGraphics, bool keepCount);
  // The entry, or null; without noRefresh the file is found first (an entry whose file
  // is not found is dropped: eKeyNotFound) and its stamp refreshed.
  int entryAt(std::uint32_t index, QvSmartPtr<QvFileDependencyInfo>& entry, bool noRefresh);
  int findEntry(const QvString& feature, const QvString& fileName, QvSmartPtr<QvFileDependencyInfo>& entry,
                bool noRefresh);
  // Finds the file, takes its stamp and clears the changed mark.
  int refreshEntryAt(std::uint32_t index);
  int refreshEntry(const QvString& feature, const QvString& fileName);
  // One use less; the entry goes below one use or when forced.
  int releaseEntryAt(std::uint32_t index, bool force);
  int releaseEntry(const QvString& feature, const QvString& fileName, bool force);
  // The entries present; while entries added since the last count have not been
  // looked for, each is looked for first, and those not found go.
  std::int32_t entryCount();

  // Starts a walk in index order over the entries whose files are found, of the feature
  // (any when empty; letter case counts), changed ones only, those affecting graphics
  // only. With walkNested, each referenced drawing's own entries (read through the host
  // once) follow its entry, taken into this list under their found paths with indexes
  // above kNestedIndexBase; a drawing the walk is already inside is not entered again.
  void startIteration(const QvString& featureFilter, bool onlyChanged, bool onlyAffectingGraphics, bool walkNested);
  // The next entry's index; 0 at the end or without a walk.
  std::uint32_t nextEntryIndex();
  // The distinct features of the present entries, sorted.
  std::vector<QvString> featureNames() const;
  // Empties the slots of the entries taken in from referenced drawings; their keys stay.
  void dropNestedEntries();

private:
  using Entry = QvSmartPtr<QvFileDependencyInfo>;
  static std::u16string keyOf(const QvString& feature, const QvString& fileName);
  static std::uint32_t slotOf(std::uint32_t index);

  int lookUp(std::uint32_t index, Entry& entry, bool noRefresh);
  int lookUpKey(const QvString& feature, const QvString& fileName, Entry& entry, bool noRefresh);
  int refresh(int lookup, Entry& entry);
  int release(int lookup, const Entry& entry, bool force);
  // Asks the host for the entry's file once; a file not found drops the entry and
  // clears the reference.
  bool locateEntryFile(Entry& entry);
  // Takes the found file's time and size (and a referenced drawing's identity); true
  // when any differs.
  bool refreshFileStamp(QvFileDependencyInfo& entry) const;
  // A referenced drawing's FINGERPRINTGUID and VERSIONGUID, taken when either differs.
  bool referencedIdentityChanged(QvFileDependencyInfo& entry) const;
  void startWalk(const QvString& featureFilter, bool onlyChanged, bool onlyAffectingGraphics, bool walkNested,
                 std::set<std::u16string> visited);
  // For a walk that takes in nested entries: starts the walk of the drawing the entry
  // references, unless the walk is inside it already.
  void enterReferencedDrawing(const QvFileDependencyInfo& entry);

  mutable std::recursive_mutex m_lock;
  QvDbDatabase* m_database;
  std::map<std::u16string, std::uint32_t> m_indexByKey;
  // By slot; a released entry leaves its slot empty. Slot 0 stays empty.
  std::vector<Entry> m_entries;
  std::int32_t m_pendingLookups = 0;
  // The drawings read for referenced files during walks, by found path (null when the
  // read gave nothing).
  std::map<std::u16string, QvSmartPtr<QvDbDatabase>> m_nestedDatabases;

  // The running walk.
  bool m_walking = false;
  std::size_t m_cursor = 0;
  QvString m_featureFilter;
  bool m_onlyChanged = false;
  bool m_onlyAffectingGraphics = false;
  bool m_walkNested = false;
  QvSmartPtr<QvFileDependencyManager> m_nestedList;
  std::set<std::uint32_t> m_walkedNested;
  // The drawings the walk is inside, this one first, by their paths made absolute.
  std::set<std::u16string> m_visited;
};

// The list of the database's file dependencies, made on first use; it goes with the
// database.
QvFileDependencyManager* fileDependencies(QvDbDatabase* database);

// The name a text style registers for a font: its typeface's TrueType file as the host
// finds it (the stored font file when the host finds none), else the stored font file
// through withShxExtension.
QvString resolveTextStyleFontFile(const QvString& fontFile, const QvString& typeface, bool bold, bool italic,
                                  QvDbDatabase* database);
// An empty name stays empty, a name whose fourth character from the end is "." stays as
// it is; any other name gets ".shx".
QvString withShxExtension(const QvString& name);
// Rewrites a backslash path: every "\.\" becomes "\", each "\..\" goes with the folder
// before it. False, the path partly rewritten, when a "\..\" has no folder before it.
bool collapseDotSegments(QvString& path);
// The relative path from one backslash folder to another, compared with case, ending
// with a backslash (".\" for the same folder); false when either is empty or their first
// components differ.
bool relativeFolderPath(const QvString& fromFolder, const QvString& toFolder, QvString& result);
