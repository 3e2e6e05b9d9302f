#include "DwgCtrlTestSupport.h"
#include "PdfPages.h"

#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>

#include <string>

// The printer path: a printer's page gets what printToDc draws, and the preview asks for
// the same single page.

namespace {

TEST_F(DwgCtrlTest, APrinterToPdfAndThePreviewTakeOneVectorPage)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  control.settings().printMarkups = 0;
  TempFolder folder;
  const std::string path = folder.file("printer.pdf");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    ASSERT_TRUE(control.printOnPrinter(printer));
  }
  EXPECT_EQ(pdfPageCount(path), 1);
  const std::string content = pdfStreams(path);
  EXPECT_GE(pdfOperatorCount(content, "S"), 1);
  EXPECT_LT(pdfOperatorCount(content, "re"), 10);
  // Fitted: the line's ink spans the page's printable width less the fit's margin.
  const QImage page = pdfPageImage(path, 100);
  ASSERT_FALSE(page.isNull());
  int left = page.width(), right = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_GT(right - left, page.width() * 3 / 4);

  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog preview(&printer);
  int pages = 0;
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                   [&](QPrinter* target) { pages += control.printOnPrinter(*target) ? 1 : 0; });
  preview.show();
  QPrintPreviewWidget* widget = preview.findChild<QPrintPreviewWidget*>();
  ASSERT_TRUE(widget);
  widget->updatePreview();
  EXPECT_GE(pages, 1);
  EXPECT_EQ(widget->pageCount(), 1);
}

} // namespace
