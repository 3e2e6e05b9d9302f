#include "platform/QvHugePageHeap.h"
#include "viewer/CQuovelApp.h"

#include <QApplication>
#include <QFileInfo>

// "quovel-viewer [drawing]" starts the viewer, on the drawing when one is named; the
// program "quovel" starts it so. It runs with its heap on huge pages, faulted in ahead of
// its use.
int main(int argc, char** argv)
{
  warmHeapAhead();
  QApplication application(argc, argv);
  CQuovelApp app;
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1)
    app.OpenDocumentFile(QFileInfo(arguments.at(1)).absoluteFilePath());
  if (!app.InitInstance())
    return 1;
  return QApplication::exec();
}
