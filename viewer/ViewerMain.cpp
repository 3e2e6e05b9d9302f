#include "platform/QvHugePageHeap.h"
#include "viewer/CPQDwgViewCtrl.h"
#include "viewer/CQuovelApp.h"
#include "viewer/DrawingReadAhead.h"
#include "viewer/ViewerHostAppServices.h"
#include "viewer/ViewerServices.h"

#include <QApplication>
#include <QFileInfo>

#include <optional>

// "quovel-viewer [drawing]" starts the viewer, on the drawing when one is named; the
// program "quovel" starts it so. It runs with its heap on huge pages, faulted in ahead of
// its use. The toolkit starts before Qt, and the drawing named (a DWF package aside,
// which the importer reads) reads on a thread of its own while Qt starts and the window
// is made and shown. The cursor theme's cursors stand still unless XCURSOR_ANIM says
// otherwise: the animated wait cursor is sixty pictures for the X server to take in,
// which costs more than the open of a drawing of ten thousand entities.
int main(int argc, char** argv)
{
  warmHeapAhead();
  const ViewerServices toolkit;
  std::optional<DrawingReadAhead> readAhead;
  if (argc > 1 && argv[1][0] != '-') {
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    if (!CPQDwgViewCtrl::isDwfPackage(path))
      readAhead.emplace(toolkit.hostServices(), path);
  }
  if (!qEnvironmentVariableIsSet("XCURSOR_ANIM"))
    qputenv("XCURSOR_ANIM", "0");
  QApplication application(argc, argv);
  CQuovelApp app;
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1)
    app.OpenDocumentFile(QFileInfo(arguments.at(1)).absoluteFilePath());
  if (!app.InitInstance())
    return 1;
  return QApplication::exec();
}
