#include "database/classes/QvAcadModule.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbObjectCounts.h"
#include "database/host/FileStreamBase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxObject.h"
#include "services/QvDatabaseToolkit.h"
#include "services/QvHostSystemServices.h"
#include "viewer/CQuovelApp.h"
#include "viewer/ViewerHostAppServices.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {

// Makes a new drawing and, when a path is given, reads that drawing, reporting each.
// Returns the program's exit status.
int reportDrawings(ViewerHostAppServices& host, const char* path)
{
  const QvSmartPtr<QvDbDatabase> drawing = host.makeDatabase(true, 0);
  std::printf("Quovel: a new drawing holds %u objects\n", drawing->approximateObjectCount());
  if (!path)
    return 0;
  try {
    const QvSmartPtr<QvDbDatabase> opened =
        host.openDrawingFile(QvString::fromUtf8(path), true, false, kShareDenyWrite, QvString());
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
    return 0;
  }
  catch (const QvError& error) {
    std::fprintf(stderr, "Quovel: cannot open %s: %s\n", path, error.messageText().toUtf8().c_str());
    return 1;
  }
}

// Starts the toolkit with the program's services, reports its state, makes a new
// drawing, reads the drawing named, and stops again; the program's exit status.
int reportToolkit(const char* path)
{
  try {
    QvStaticRxObject<ViewerHostAppServices> host;
    startDatabaseToolkit(host.systemServices(), &createDatabaseModule);
    std::printf("Quovel: toolkit started; %u classes registered, %u services\n", classDictionary()->count(),
                serviceDictionary()->count());
    const int status = reportDrawings(host, path);
    stopDatabaseToolkit();
    std::printf("Quovel: toolkit stopped\n");
    return status;
  }
  catch (const QvError& error) {
    std::fprintf(stderr, "Quovel: %s\n", error.messageText().toUtf8().c_str());
    return 1;
  }
}

}

// "quovel [drawing]" starts the viewer, on the drawing when one is named;
// "quovel --report [drawing]" prints what the toolkit reads from it instead.
int main(int argc, char** argv)
{
  if (argc > 1 && std::strcmp(argv[1], "--report") == 0)
    return reportToolkit(argc > 2 ? argv[2] : nullptr);
  QApplication application(argc, argv);
  CQuovelApp app;
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1)
    app.OpenDocumentFile(QFileInfo(arguments.at(1)).absoluteFilePath());
  if (!app.InitInstance())
    return 1;
  return QApplication::exec();
}
