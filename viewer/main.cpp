#include "database/classes/QvAcadModule.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbObjectCounts.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "import/dwf/DwfImporter.h"
#include "platform/QvHugePageHeap.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxObject.h"
#include "services/QvDatabaseToolkit.h"
#include "services/QvHostSystemServices.h"
#include "viewer/DrawingRecovery.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

// Reads the drawing named into "opened" and reports it; without a path, makes a new
// drawing and reports that instead. Returns the program's exit status.
int reportDrawings(QvDbHostAppServices& host, const char* path, QvSmartPtr<QvDbDatabase>& opened)
{
  if (!path) {
    const QvSmartPtr<QvDbDatabase> drawing = host.makeDatabase(true, 0);
    std::printf("Quovel: a new drawing holds %u objects\n", drawing->approximateObjectCount());
    return 0;
  }
  try {
    RecoveryReport recovery;
    // The names the window reads through the DWF import, the report reads so too.
    const QvString name = QvString::fromUtf8(path);
    if (isDwfFileName(name)) {
      opened = host.makeDatabase(true, 0);
      importDwfFile(*opened, name);
    } else {
      opened = openOrRecoverDrawing(host, name, true, kShareDenyWrite, recovery);
    }
    if (recovery.recovered) {
      std::printf("Quovel: %s was damaged and has been recovered (%zu findings)\n", path, recovery.findings.size());
      for (const QvString& line : recovery.summary)
        std::printf("Quovel: %s\n", line.toUtf8().c_str());
    }
    std::printf("Quovel: %s holds %u objects\n", path, opened->approximateObjectCount());
    int maintenance = 0;
    const int release = opened->fileVersionAsRead(&maintenance);
    std::printf("Quovel: release %d (maintenance %d)\n", release, maintenance);
    for (const QvDbClassCount& entry : objectCountsByClass(opened.get()))
      std::printf("Quovel: %6u %s\n", entry.count, entry.objectClass->className().toUtf8().c_str());
    const QvDbDatabaseImpl* data = opened->databaseImpl();
    const struct
    {
      const char* what;
      QvDbObjectId table;
    } tables[] = {{"layers", data->layerTableId}, {"blocks", data->blockTableId}};
    for (const auto& table : tables) {
      const QvSmartPtr<QvDbSymbolTable> records(table.table.openObjectOrThrow(kForRead));
      std::printf("Quovel: %u %s\n", records->recordIds().length(), table.what);
    }
    const QvSmartPtr<QvDbDictionary> layouts(opened->layoutDictionaryId(false).openObjectOrThrow(kForRead));
    std::printf("Quovel: %u layouts\n", layouts->numEntries());
    // The shapes of a shape file found nowhere draw nothing: each such file is named once.
    std::set<std::string> missing;
    const QvSmartPtr<QvDbSymbolTable> styles(data->textStyleTableId.openObjectOrThrow(kForRead));
    for (const QvDbObjectId& id : styles->recordIds()) {
      const QvString file = missingShapeFile(*QvSmartPtr<QvDbTextStyleTableRecord>(id.openObjectOrThrow(kForRead)));
      if (!file.isEmpty() && missing.insert(file.toUtf8()).second)
        std::printf("Quovel: %s\n", host.messageForCode(kMessageShapeFileNotFound, file.text()).toUtf8().c_str());
    }
    return 0;
  }
  catch (const QvError& error) {
    std::fprintf(stderr, "Quovel: cannot open %s: %s\n", path, error.messageText().toUtf8().c_str());
    return 1;
  }
}

// Starts the toolkit on system services with the drawing modules only (the report draws
// nothing), reports its state, reads the drawing named (or makes a new one), and stops
// again; the program's exit status. The toolkit's host services read as the viewer's do;
// the viewer's own add fonts, progress and settings, which a report does not need.
int reportToolkit(const char* path)
{
  try {
    QvStaticRxObject<QvHostSystemServices> system(drawingStaticModuleTable());
    QvStaticRxObject<QvDbHostAppServices> host;
    startDatabaseToolkit(&system, &createDatabaseModule);
    std::printf("Quovel: toolkit started; %u classes registered, %u services\n", classDictionary()->count(),
                serviceDictionary()->count());
    QvSmartPtr<QvDbDatabase> opened;
    const int status = reportDrawings(host, path, opened);
    if (opened) {
      // Everything is printed: releasing the drawing read object by object and stopping
      // the toolkit would only give back memory, which the exit gives back whole.
      std::printf("Quovel: toolkit stopped\n");
      std::fflush(stdout);
      std::_Exit(status);
    }
    stopDatabaseToolkit();
    std::printf("Quovel: toolkit stopped\n");
    return status;
  }
  catch (const QvError& error) {
    std::fprintf(stderr, "Quovel: %s\n", error.messageText().toUtf8().c_str());
    return 1;
  }
}

// Replaces this process by the window program beside this one, with the same arguments;
// returns only when it cannot be started.
int startViewer(char** argv)
{
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string viewer = (self.parent_path() / "quovel-viewer").string();
  if (!error)
    ::execv(viewer.c_str(), argv);
  std::fprintf(stderr, "Quovel: cannot start %s: %s\n", viewer.c_str(),
               error ? error.message().c_str() : std::strerror(errno));
  return 1;
}

// A drawing file from this size up (some fifty thousand objects) is reported on a heap
// faulted in ahead of its use on a thread of its own, as the window reads it: at a million
// objects that halves the read's processor time, which first touches of new memory
// otherwise dominate. A smaller one would pay more for the thread than it saves.
constexpr std::uintmax_t kLargeDrawingBytes = std::uintmax_t(8) << 20;

// Readies the heap for the report of the drawing named (or of none).
void readyReportHeap(const char* path)
{
  std::error_code error;
  const std::uintmax_t size = path ? std::filesystem::file_size(path, error) : 0;
  if (path && !error && size >= kLargeDrawingBytes)
    warmHeapAhead();
  else
    adviseHugePageHeap();
}

constexpr const char* kUsage = "Usage: quovel [drawing]\n"
                               "       quovel --report [drawing]\n"
                               "       quovel --help\n"
                               "Shows the drawing in the window; with --report prints what the toolkit reads\n"
                               "from it (a damaged drawing recovered as the window recovers it) instead.\n";

}

// "quovel [drawing]" starts the viewer, on the drawing when one is named;
// "quovel --report [drawing]" prints what the toolkit reads from it instead. The report
// runs here on the toolkit alone; the viewer is the program "quovel-viewer", so that a
// report loads no Qt library. "--help" prints the usage; an unknown option prints it as
// an error, and neither starts the window.
int main(int argc, char** argv)
{
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool report = argc > 1 && std::strcmp(argv[1], "--report") == 0;
  for (int i = report ? 2 : 1; i < argc; ++i) {
    if (argv[i][0] == '-') {
      std::fprintf(stderr, "Quovel: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  if (report) {
    readyReportHeap(argc > 2 ? argv[2] : nullptr);
    return reportToolkit(argc > 2 ? argv[2] : nullptr);
  }
  return startViewer(argv);
}
