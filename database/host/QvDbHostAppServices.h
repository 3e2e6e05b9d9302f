#pragma once
#include "entities/hatch/QvHatchPatternManager.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvString.h"
#include "views/QvDbPlotSettingsValidator.h"

#include <cstdarg>
#include <cstdint>
#include <map>
#include <mutex>

class QvDbAuditInfo;
class QvDbDatabase;
class QvDbObjectId;
class QvDbPageController;
class QvDbSystemServices;
class QvRxClass;
class QvStreamBuf;

// What locateFile looks for; the kind chooses the default extension and the folders.
enum QvFindFileHint : int
{
  kFindDefaultFile = 0,
  kFindFontFile = 1,
  kFindShapeFile = 2,
  kFindTrueTypeFile = 3,
  kFindImageFile = 4,
  kFindXrefDrawing = 5,
  kFindPatternFile = 6,
  kFindFontMapFile = 8,
  kFindUnderlayFile = 9,
};

// Progress of long work, as the toolkit reports it: start with a text, a limit of
// steps, a step at a time, stop. These do nothing; hosts show them.
class QvDbHostAppProgressMeter
{
public:
  virtual ~QvDbHostAppProgressMeter() = default;
  virtual void start(const QvString& displayText = QvString()) {}
  virtual void stop() {}
  virtual void step() {}
  virtual void setLimit(int stepCount) {}
};

// The host settings, in the order of their getters and setters: type, name, the value
// a new services object holds.
#define QV_HOST_SETTINGS(X)                       \
  X(bool, ATTREQ, true)                           \
  X(bool, ATTDIA, false)                          \
  X(bool, BLIPMODE, false)                        \
  X(bool, DELOBJ, true)                           \
  X(bool, FILEDIA, true)                          \
  X(std::int16_t, COORDS, 1)                      \
  X(std::int16_t, DRAGMODE, 2)                    \
  X(std::int16_t, OSMODE, 37)                     \
  X(bool, PICKFIRST, true)                        \
  X(std::int16_t, PICKBOX, 3)                     \
  X(std::int16_t, PICKSTYLE, 1)                   \
  X(double, LWDISPSCALE, 0.55)                    \
  X(std::int32_t, LWDEFAULT, 25)                  \
  X(QvString, FONTALT, QvString(u"simplex.shx"))  \
  X(std::int16_t, PLINETYPE, 2)                   \
  X(bool, SAVEROUNDTRIP, true)                    \
  X(std::int32_t, PROXYSHOW, 1)                   \
  X(bool, TEXTFILL, true)                         \
  X(std::int32_t, PREVIEW_WIDTH, 256)             \
  X(std::int32_t, PREVIEW_HEIGHT, 256)            \
  X(std::int16_t, GRIPHOVER, 3)                   \
  X(std::int16_t, GRIPOBJLIMIT, 100)              \
  X(std::int16_t, GRIPTIPS, 1)                    \
  X(std::int16_t, HPASSOC, 1)                     \
  X(QvString, LOCALROOTPREFIX, QvString())        \
  X(std::int16_t, LOGFILEMODE, 0)                 \
  X(std::int32_t, MAXHATCHDENSITY, 1000000)       \
  X(std::int16_t, FIELDDISPLAY, 1)                \
  X(double, R12SaveDeviation, 0.0)                \
  X(std::int16_t, R12SaveAccuracy, 8)             \
  X(std::int16_t, UCSVIEW, 1)

// The services the database calls on its host: files and fonts, progress, messages,
// passwords and the host settings. The program derives its own. A registered class
// without a pseudo-constructor: the database module registers it.
class QvDbHostAppServices : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbHostAppServices);

  QvDbHostAppServices() = default;

  // Each setting: a getter of the stored value and a setter that stores without checks.
#define QV_HOST_SETTING_MEMBERS(Type, Name, Default)           \
  virtual Type get##Name() const { return m_##Name; }         \
  virtual void set##Name(Type value) { m_##Name = value; }
  QV_HOST_SETTINGS(QV_HOST_SETTING_MEMBERS)
#undef QV_HOST_SETTING_MEMBERS

  // The names some callers use for settings above.
  bool saveRoundTrip() const { return getSAVEROUNDTRIP(); }
  bool keepRoundTripData() const { return getSAVEROUNDTRIP(); }
  double lineweightDisplayScale() const { return getLWDISPSCALE(); }
  // The R12 explode deviation is the R12 save deviation.
  double explodeDeviation() const { return getR12SaveDeviation(); }
  void setExplodeDeviation(double deviation) { setR12SaveDeviation(deviation); }
  // The most hatch lines a hatch generates; a negative density counts as 0.
  std::uint32_t hatchLineLimit() const;
  // The font used for a missing one: FONTALT.
  QvString defaultFontName() const { return getFONTALT(); }

  // The system services the database's files and messages go through: the running
  // toolkit's (throws eNotInitializedYet while it is down).
  virtual QvDbSystemServices* systemServices() const;

  // The text of a result code from the message table, formatted with the arguments
  // (printf style, wide strings by %ls); "Unknown message (code: %d)" for a code
  // without text. messageForCodeV with no argument list gives the text as stored.
  QvString messageForCode(int code, ...) const;
  virtual QvString messageForCodeV(int code, va_list* arguments) const;
  // A warning for the user; these services hand it to the system services.
  virtual void warningText(const QvString& text) const;
  void warningByCode(int code) const { warningText(messageForCode(code)); }
  // The code's text, followed by ": " and the object's description (its class name and
  // handle) when the id is not null, as a warning.
  void describeResult(int code, const QvDbObjectId& id) const;
  void warnForCode(int code, const QvDbObjectId& id) const { describeResult(code, id); }

  // The full path of a readable file found by the search rules, or empty. Backslashes
  // and slashes both separate folders; a name whose exact path is missing matches in its
  // folder without regard to letter case. The search: the default extension (".ttf" for
  // TrueType, ".shx" for shapes), the name itself, its bare file name; then, for fonts,
  // shapes, TrueType and patterns, with ".shx" (".pat" for patterns) given to a name
  // without a font or pattern extension and ".ttf"/".ttc" making the search one for
  // TrueType, each folder of the "ACAD" environment variable (separated by ";"); then,
  // except for TrueType, the drawing's folder (a relative name first as it stands, then
  // the bare name); then, for fonts and TrueType, the system's font folders.
  virtual QvString locateFile(const QvString& fileName, QvDbDatabase* database, int hint) const;
  // The file of the font map; none in this system.
  virtual QvString fontMapFileName() const { return QvString(); }
  // The font the font map gives for a name, the map's chain of substitutes followed:
  // empty for TrueType and while no map is loaded. The first call with no map loaded
  // loads the one fontMapFileName names, when it names a readable file.
  virtual QvString fallbackFontName(const QvString& fontName, int hint) const;
  // The font to use instead of a missing one: none for TrueType and images, none for
  // the "gdt" shape font; the stroke font of the shape font's kind (strokeFontStandIn),
  // else that of defaultFontName, else defaultFontName.
  virtual QvString replacementFontName(const QvString& fontName, int hint) const;
  // The stroke-font file that stands in for a shape font of that name (".shx" or none);
  // empty when none does.
  static QvString strokeFontStandIn(const QvString& fontName);
  // The TrueType file that carries a typeface, or a face of the same metrics: its file
  // name, and its full path when asked, as fontconfig finds it. False when none does.
  virtual bool trueTypeFileByFace(const QvString& face, bool bold, bool italic, QvString& fileName,
                                  QvString* fullPath = nullptr) const;

  // The class new databases are made of.
  virtual QvRxClass* databaseDescriptor() const;
  // A new database bound to these services: with default contents a new drawing of the
  // measurement system (0 imperial, else metric); without, only its code page is set
  // (the system's), ready for a reader to fill.
  virtual QvSmartPtr<QvDbDatabase> makeDatabase(bool createDefaults, int measurement);
  // The plot-settings validator, made on first request and kept.
  virtual QvDbPlotSettingsValidator* plotValidator();
  // The hatch pattern manager, made on first request with these services to find files.
  virtual QvHatchPatternManager* hatchPatternManager();
  // Reads a drawing file into a new database: a password given is remembered for the
  // file, then readFile reads it.
  virtual QvSmartPtr<QvDbDatabase> openDrawingFile(const QvString& path, bool allowCodePageConversion,
                                                   bool partialLoad, int shareMode, const QvString& password);
  // The file is opened for reading with the share mode and read into a new database
  // through the reader its first bytes choose (QvDbDatabase::readFromStream). A file
  // that cannot be opened throws as the system services' open does (eFileNotFound for
  // one that is not there); a file that begins with "AC" and names no release the system
  // knows throws 27 (eInvalidDwgVersion) naming the release found and those read; a text
  // that is no DXF eInvalidGroupCode saying so; memory that runs out throws eOutOfMemory.
  virtual QvSmartPtr<QvDbDatabase> readFile(const QvString& path, int shareMode, bool partialLoad,
                                            const QvString& password);
  // Reads a damaged drawing into a new database with recovery: the recovering loader of
  // the release reports to the audit record what it drops, resizes, rebuilds or creates,
  // and the drawing is then audited and repaired. A drawing that cannot be recovered
  // throws "The drawing is damaged and could not be recovered" (recoveryFailure) with
  // the reason: of what a plain read of the drawing finds wrong and the damage the
  // recovery met, the one that names the damaged part, else the one whose text says more
  // than its result code's, the recovery's first (it names where the recovery stopped,
  // the plain read damage the recovery may have mended); with the recovery's result code
  // (eRecoveryFailed, eDwgNeedsRecovery and the like) when it met damage, else the plain
  // read's.
  virtual QvSmartPtr<QvDbDatabase> recoverDrawingStream(QvStreamBuf* stream, QvDbAuditInfo* audit,
                                                        const QvString& password);
  // The same for the file at the path, opened as readFile opens it.
  virtual QvSmartPtr<QvDbDatabase> recoverFile(const QvString& path, int shareMode, QvDbAuditInfo* audit,
                                               const QvString& password);

  // A meter for long work; every meter goes back through returnProgressMeter.
  virtual QvDbHostAppProgressMeter* acquireProgressMeter();
  virtual void returnProgressMeter(QvDbHostAppProgressMeter* meter);

  // Passwords of encrypted drawings, remembered by file path for this session.
  void rememberPassword(const QvString& drawingPath, const QvString& password);
  bool cachedPassword(const QvString& drawingPath, QvString& password) const;
  void forgetPasswords();
  // Asks the user for the password of a drawing; these services cannot ask.
  virtual bool askPassword(const QvString& drawingPath, QvString& password) { return false; }
  // The password to decrypt a drawing with: the remembered one, else what the user
  // gives (then remembered). Without one throws QvError_FileException 103 (ePasswordRequired).
  QvString passwordForDrawing(const QvString& drawingPath);

  // Loaders check the CRCs of what they read when this answers true.
  virtual bool wantsCrcCheck() const { return false; }
  // The page controller offered for a database; none in this system.
  virtual QvSmartPtr<QvDbPageController> pageController() const;
  virtual QvSmartPtr<QvRxObject> undoPager() const { return nullptr; }

protected:
  // The name the support and font folders are searched for: a font or shape name without
  // a font or pattern extension gets ".shx" (a pattern name ".pat"); ".ttf" and ".ttc"
  // turn the hint into kFindTrueTypeFile. Other hints keep the name.
  static QvString supportFileName(const QvString& bareName, int& hint);
  // The name with the default extension of the hint (".ttf" for TrueType, ".shx" for
  // shapes) when it has none.
  static QvString withDefaultExtension(const QvString& fileName, int hint);

private:
  // A read with the audit record of a recovery, or none; the database knows the path.
  QvSmartPtr<QvDbDatabase> readFileWithAudit(const QvString& path, int shareMode, bool partialLoad,
                                             QvDbAuditInfo* audit, const QvString& password);
  QvSmartPtr<QvDbDatabase> readStreamWithAudit(QvStreamBuf* stream, const QvString& path, bool partialLoad,
                                               QvDbAuditInfo* audit, const QvString& password);

  mutable std::mutex m_passwordMutex;
  std::map<std::u16string, QvString> m_passwords;
  QvDbHostAppProgressMeter m_progressMeter;
  QvSmartPtr<QvDbPlotSettingsValidator> m_plotValidator;
  QvSmartPtr<QvHatchPatternManager> m_hatchPatternManager;

#define QV_HOST_SETTING_FIELD(Type, Name, Default) Type m_##Name = Default;
  QV_HOST_SETTINGS(QV_HOST_SETTING_FIELD)
#undef QV_HOST_SETTING_FIELD
};
