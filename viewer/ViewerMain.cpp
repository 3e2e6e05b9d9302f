#include "viewer/CQuovelApp.h"

#include <QApplication>
#include <QFileInfo>

// "quovel-viewer [drawing]" starts the viewer, on the drawing when one is named; the
// program "quovel" starts it so.
int main(int argc, char** argv)
{
  QApplication application(argc, argv);
  CQuovelApp app;
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1)
    app.OpenDocumentFile(QFileInfo(arguments.at(1)).absoluteFilePath());
  if (!app.InitInstance())
    return 1;
  return QApplication::exec();
}
