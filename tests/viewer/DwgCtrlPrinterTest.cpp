#include "DwgCtrlTestSupport.h"
#include "PdfPages.h"

#include "viewer/CImageOutputDlg.h"
#include "viewer/COutputDoneDlg.h"
#include "viewer/IconProgressBar.h"
#include "viewer/CPrintSettingsDlg.h"
#include "viewer/CQuovelApp.h"
#include "WidgetTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The printer path: a printer's page gets what printToDc draws, and the preview asks for
// the same single page.

namespace {

TEST_F(DwgCtrlTest, PrintingToAFileWritesTheChosenFileWithoutThePrinterDialog)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  control.settings().printMarkups = 0;
  TempFolder folder;
  const std::string path = folder.file("to-file.pdf");
  ModalAnswers answers([&](QDialog& dialog) {
    if (auto* settings = dynamic_cast<CPrintSettingsDlg*>(&dialog)) {
      settings->findChild<QCheckBox*>(QStringLiteral("1112"))->setChecked(true);
      settings->accept();
    } else if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
      acceptFileNamed(*files, QString::fromStdString(path));
    } else {
      dialog.reject();
    }
  });
  control.printDrawing();
  EXPECT_EQ(answers.seen, (std::vector<std::string>{"QDialog", "QFileDialog"}));
  EXPECT_EQ(pdfPageCount(path), 1);
  EXPECT_GE(pdfOperatorCount(pdfStreams(path), "S"), 1);
}

// Print setup opens the printer's page set-up over the settings, which stay open; a
// preview asked for by the settings and closed without printing brings them back. The
// buttons are clicked once the answer is over: a dialog opened inside it would wait for
// the answers' own timer.
TEST_F(DwgCtrlTest, PrintSetupAndAClosedPreviewReturnToTheSettings)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  for (const char* button : {"1052", "1061"}) {
    SCOPED_TRACE(button);
    bool settingsOpenBelow = false;
    ModalAnswers* answering = nullptr;
    ModalAnswers answers([&](QDialog& dialog) {
      auto* settings = dynamic_cast<CPrintSettingsDlg*>(&dialog);
      if (settings && answering->seen.size() == 1) {
        QTimer::singleShot(0, settings->findChild<QPushButton*>(QString::fromLatin1(button)), &QPushButton::click);
        return;
      }
      if (!settings)
        settingsOpenBelow = QPointer<QDialog>(qobject_cast<QDialog*>(dialog.parentWidget())) &&
                            dialog.parentWidget()->isVisible();
      dialog.reject();
    });
    answering = &answers;
    control.printDrawing();
    const std::string second = std::string(button) == "1052" ? "QPageSetupDialog" : "QPrintPreviewDialog";
    EXPECT_EQ(answers.seen, (std::vector<std::string>{"QDialog", second, "QDialog"}));
    EXPECT_EQ(settingsOpenBelow, second == "QPageSetupDialog");
  }
}

TEST_F(DwgCtrlTest, ThePreviewsNextPageAndPageModeButtonsAreOff)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  std::map<QString, bool> enabled;
  ModalAnswers answers([&](QDialog& dialog) {
    for (QAction* action : dialog.findChildren<QAction*>())
      enabled[action->text()] = action->isEnabled();
    dialog.reject();
  });
  control.printPreview();
  ASSERT_EQ(answers.seen, std::vector<std::string>{"QPrintPreviewDialog"});
  for (const char* text : {"Next page", "Show single page", "Show facing pages"}) {
    ASSERT_TRUE(enabled.count(QString::fromLatin1(text))) << text;
    EXPECT_FALSE(enabled[QString::fromLatin1(text)]) << text;
  }
  EXPECT_TRUE(enabled[QStringLiteral("Zoom in")]);
}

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

// The bounding box of the largest 8-connected set of the marked pixels, and of all of them.
void inkComponents(const std::vector<bool>& marked, int width, int height, QRect& largest, QRect& all)
{
  std::vector<bool> seen(marked.size());
  int most = 0;
  for (int start = 0; start < int(marked.size()); ++start) {
    if (!marked[std::size_t(start)] || seen[std::size_t(start)])
      continue;
    QRect box;
    int count = 0;
    std::vector<int> stack{start};
    seen[std::size_t(start)] = true;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int x = at % width, y = at / width;
      box |= QRect(x, y, 1, 1);
      ++count;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          const std::size_t next = std::size_t(ny) * std::size_t(width) + std::size_t(nx);
          if (nx >= 0 && ny >= 0 && nx < width && ny < height && marked[next] && !seen[next]) {
            seen[next] = true;
            stack.push_back(int(next));
          }
        }
    }
    all |= box;
    if (count > most) {
      most = count;
      largest = box;
    }
  }
}

TEST_F(DwgCtrlTest, ThePreviewDrawsAnAngularMarksArcWhole)
{
  // The inner angle at a vertex of the decagon of 2000/Polygon.dwg, its edges picked at
  // their middles and the arc placed inside.
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Polygon.dwg")), 1);
  control.zoomExtents();
  const QvGePoint3d a{28.9217, 8.88171, 0}, b{30.6459, 5.29844, 0}, c{34.1471, 3.41302, 0};
  control.beginAngularDimension();
  for (const QvGePoint3d& pick : {a + (b - a) * 0.5, b + (c - b) * 0.5, b + (a + (c - a) * 0.5 - b) * 2.0}) {
    const POINT at = control.worldToWindow(pick);
    sendMouse(&control, QEvent::MouseMove, QPoint(at.x + 3, at.y), Qt::NoButton);
    sendMouse(&control, QEvent::MouseMove, QPoint(at.x, at.y), Qt::NoButton);
    clickAt(&control, QPoint(at.x, at.y));
  }
  ASSERT_EQ(control.markups().items().size(), 1u);
  // The preview's page at its own size, with the markups and without: what differs is
  // the mark.
  const auto preview = [&control](int markups) {
    control.settings().printMarkups = markups;
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewWidget widget(&printer);
    QObject::connect(&widget, &QPrintPreviewWidget::paintRequested,
                     [&control](QPrinter* page) { control.printOnPrinter(*page); });
    widget.resize(1000, 1300);
    widget.setZoomFactor(1.0);
    widget.show();
    widget.updatePreview();
    runPostedEvents();
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  const QImage with = preview(1), without = preview(0);
  ASSERT_EQ(with.size(), without.size());
  std::vector<bool> mark;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x)
      mark.push_back(with.pixel(x, y) != without.pixel(x, y));
  QRect arc, ink;
  inkComponents(mark, with.width(), with.height(), arc, ink);
  // The arc joins the two arrowheads in one piece that spans most of the mark; only the
  // label stands apart.
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(arc.width() * 3, ink.width() * 2) << arc.width() << " of " << ink.width();
  EXPECT_GE(arc.height() * 3, ink.height() * 2) << arc.height() << " of " << ink.height();
}

// The corners shown in the edits 1056 to 1059: from x, from y, to x, to y.
std::vector<double> shownCorners(QDialog& dialog)
{
  std::vector<double> corners;
  for (const char* id : {"1056", "1057", "1058", "1059"})
    corners.push_back(dialog.findChild<QLineEdit*>(QString::fromLatin1(id))->text().toDouble());
  return corners;
}

// Runs events until the answers have seen count dialogs, or a bounded number of rounds.
void waitForDialogs(const ModalAnswers& answers, std::size_t count)
{
  for (int round = 0; round < 1000 && answers.seen.size() < count; ++round)
    runPostedEvents();
}

// The box of the pixels that differ from the corner's colour; empty when there are none.
QRect inkOf(const QImage& image)
{
  const QRgb background = image.pixel(0, 0) & 0xFFFFFF;
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != background)
        box |= QRect(x, y, 1, 1);
  return box;
}

TEST_F(DwgCtrlTest, SelectPrintAreaTakesTheNextTwoClicksAsTheWindowAndShowsTheSettingsAgain)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  control.settings().printMarkups = 0;
  TempFolder folder;
  const std::string path = folder.file("window.pdf");
  std::vector<double> corners;
  int areaShown = -1;
  ModalAnswers answers([&](QDialog& dialog) {
    if (auto* settings = dynamic_cast<CPrintSettingsDlg*>(&dialog)) {
      if (answers.seen.size() == 1) {
        settings->findChild<QRadioButton*>(QStringLiteral("1055"))->setChecked(true);
        settings->findChild<QPushButton*>(QStringLiteral("1060"))->click();
        return;
      }
      corners = shownCorners(dialog);
      areaShown = settings->findChild<QRadioButton*>(QStringLiteral("1055"))->isChecked() ? 2 : -1;
      settings->findChild<QCheckBox*>(QStringLiteral("1112"))->setChecked(true);
      settings->accept();
    } else if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
      acceptFileNamed(*files, QString::fromStdString(path));
    } else {
      dialog.reject();
    }
  });
  control.printDrawing();
  ASSERT_EQ(control.windowPickPending(), int(CPQDwgCtrl::kPickForPrint));
  EXPECT_FALSE(std::filesystem::exists(path));
  // The lower right corner first: the corners come as clicked.
  const QPoint first(control.width() / 2, control.height() - 1), second(0, 0);
  clickAt(&control, first);
  clickAt(&control, second);
  EXPECT_EQ(control.windowPickPending(), int(CPQDwgCtrl::kPickNone));
  waitForDialogs(answers, 3);
  ASSERT_EQ(answers.seen, (std::vector<std::string>{"QDialog", "QDialog", "QFileDialog"}));
  const QvGePoint3d from = control.windowToWorld(first.x(), first.y());
  const QvGePoint3d to = control.windowToWorld(second.x(), second.y());
  ASSERT_EQ(corners.size(), 4u);
  const double expected[] = {from.x, from.y, to.x, to.y};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(corners[i], expected[i], 1e-9 * (1 + std::abs(expected[i]))) << i;
  EXPECT_NE(from.x, to.x);
  EXPECT_EQ(areaShown, 2);
  EXPECT_EQ(control.settings().printArea, 2);
  EXPECT_EQ(pdfPageCount(path), 1);
}

namespace {

// The image output dialog's file, format and size.
void fillImageOutput(QDialog& dialog, const QString& path, QvImageFormat format, int width, int height)
{
  dialog.findChild<QLineEdit*>(QStringLiteral("1092"))->setText(path);
  dialog.findChild<QComboBox*>(QStringLiteral("1085"))->setCurrentIndex(int(format));
  dialog.findChild<QLineEdit*>(QStringLiteral("1083"))->setText(QString::number(width));
  dialog.findChild<QLineEdit*>(QStringLiteral("1084"))->setText(QString::number(height));
}

} // namespace

TEST_F(DwgCtrlTest, SelectAreaOfTheImageOutputDrawsThePickedWindow)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  TempFolder folder;
  const QString path = QString::fromStdString(folder.file("window.png"));
  // The window: the control's width and its upper five eighths, drawn at one pixel per
  // pixel of the screen, so the line keeps its place on the screen rather than being
  // centred as the extents would be.
  const int width = control.width(), height = control.height() * 5 / 8;
  std::vector<double> corners;
  ModalAnswers answers([&](QDialog& dialog) {
    if (!dynamic_cast<CImageOutputDlg*>(&dialog)) {
      dialog.reject();
      return;
    }
    if (answers.seen.size() == 1) {
      fillImageOutput(dialog, path, QvImageFormat::Png, width, height);
      dialog.findChild<QRadioButton*>(QStringLiteral("1055"))->setChecked(true);
      dialog.findChild<QPushButton*>(QStringLiteral("1060"))->click();
      return;
    }
    corners = shownCorners(dialog);
    dialog.accept();
  });
  QString told;
  setMessageBoxHook([&](const QString& text) { told = text; });
  control.publishImage();
  ASSERT_EQ(control.windowPickPending(), int(CPQDwgCtrl::kPickForImage));
  clickAt(&control, QPoint(0, 0));
  clickAt(&control, QPoint(width, height));
  waitForDialogs(answers, 3);
  setMessageBoxHook(nullptr);
  // The dialog again, then the output-done dialog.
  ASSERT_EQ(answers.seen.size(), 3u);
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_NEAR(corners[0], control.windowToWorld(0, 0).x, 1e-9 * (1 + std::abs(corners[0])));
  EXPECT_NEAR(corners[3], control.windowToWorld(width, height).y, 1e-9 * (1 + std::abs(corners[3])));
  const QImage image(path);
  ASSERT_EQ(image.size(), QSize(width, height)) << told.toStdString();

  const Picture screen = bitmapPicture(control);
  QImage shown(screen.width, screen.height, QImage::Format_RGB32);
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x)
      shown.setPixel(x, y, 0xFF000000 | screen.at(x, y));
  const QRect onScreen = inkOf(shown.copy(0, 0, width, height));
  const QRect inImage = inkOf(image);
  ASSERT_FALSE(onScreen.isEmpty());
  ASSERT_FALSE(inImage.isEmpty());
  // The ink where the screen has it in the window, within the fit's margin; the extents
  // would centre the whole line, and an edge left undrawn would add ink at the border.
  const int slack = std::max(4, width * 3 / 100);
  EXPECT_NEAR(inImage.left(), onScreen.left(), slack);
  EXPECT_NEAR(inImage.right(), onScreen.right(), slack);
  EXPECT_NEAR(inImage.top(), onScreen.top(), slack);
  EXPECT_NEAR(inImage.bottom(), onScreen.bottom(), slack);
}

struct PickCancel
{
  const char* name;
  int clicksBefore;
  bool escape;
};

TEST_F(DwgCtrlTest, EscapeOrARightClickCancelsTheWindowPick)
{
  constexpr PickCancel kCases[] = {
      {"escape at once", 0, true},
      {"escape after a corner", 1, true},
      {"right click after a corner", 1, false},
  };
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  control.settings().printArea = 1;
  ModalAnswers answers([](QDialog& dialog) { dialog.reject(); });
  for (const PickCancel& c : kCases) {
    SCOPED_TRACE(c.name);
    control.startWindowPick(CPQDwgCtrl::kPickForPrint);
    for (int i = 0; i < c.clicksBefore; ++i)
      clickAt(&control, QPoint(10, 10));
    if (c.escape)
      sendKey(&control, Qt::Key_Escape);
    else
      clickAt(&control, QPoint(20, 20), Qt::RightButton);
    EXPECT_EQ(control.windowPickPending(), int(CPQDwgCtrl::kPickNone));
    // Later clicks pick nothing and bring no dialog.
    clickAt(&control, QPoint(30, 30));
    clickAt(&control, QPoint(60, 60));
    runPostedEvents();
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_EQ(control.settings().printArea, 1);
  }
}

} // namespace

namespace {

// Print_Portrait of the settings file the control writes when it goes.
int writtenPrintPortrait()
{
  CPQDwgCtrl reader;
  reader.readSettingsFile();
  return reader.settings().printPortrait;
}

} // namespace

TEST_F(DwgCtrlTest, ThePrintersOrientationComesFromTheSettingsFileAndGoesBackToIt)
{
  {
    CPQDwgCtrl control;
    control.settings().printPortrait = 0;
  }
  ASSERT_EQ(writtenPrintPortrait(), 0);
  {
    // The printer is made landscape; its set-up turns it to portrait, which the file keeps.
    CPQDwgCtrl control;
    control.readSettingsFile();
    EXPECT_EQ(control.pagePrinter().pageLayout().orientation(), QPageLayout::Landscape);
    control.pagePrinter().setPageOrientation(QPageLayout::Portrait);
  }
  EXPECT_EQ(writtenPrintPortrait(), 1);
  {
    CPQDwgCtrl control;
    control.readSettingsFile();
    control.pagePrinter().setPageOrientation(QPageLayout::Landscape);
  }
  EXPECT_EQ(writtenPrintPortrait(), 0);
}

// A large image: the output-done dialog's bar moves while it is drawn and written, then
// stands at 100 with View (which opens the file) and Mail to on.
TEST_F(DwgCtrlTest, ImageOutputEndsInTheOutputDoneDialog)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2004/Arc.dwg")), 1);
  TempFolder folder;
  const QString path = QString::fromStdString(folder.file("large.gif"));
  std::set<int> moving;
  int position = 0;
  bool view = false, mail = false;
  QString opened;
  QTimer sampler;
  ModalAnswers answers(
      [&](QDialog& dialog) {
        if (dynamic_cast<CImageOutputDlg*>(&dialog)) {
          fillImageOutput(dialog, path, QvImageFormat::Gif, 12000, 9000);
          dialog.accept();
          return;
        }
        auto* done = dynamic_cast<COutputDoneDlg*>(&dialog);
        if (!done) {
          dialog.reject();
          return;
        }
        QObject::connect(&sampler, &QTimer::timeout, done, [&moving, done] {
          if (!done->finished())
            moving.insert(done->progressBar()->position());
        });
        sampler.start(5);
        whenFinished(*done, [&, done] {
          position = done->progressBar()->position();
          view = done->viewButton()->isEnabled();
          mail = done->mailButton()->isEnabled();
          done->setOpener([&](const QString& file) { opened = file; });
          done->viewButton()->click();
        });
      },
      6000);
  control.publishImage();
  sampler.stop();
  ASSERT_EQ(answers.seen.size(), 2u);
  EXPECT_GT(moving.size(), 10u);
  EXPECT_EQ(position, 100);
  EXPECT_TRUE(view);
  EXPECT_TRUE(mail);
  EXPECT_EQ(opened, path);
  EXPECT_EQ(QImageReader(path).size(), QSize(12000, 9000));
}

// After the first corner of the window pick, the rectangle from it follows the pointer,
// each one taking the last off; Escape takes the last one off too.
TEST_F(DwgCtrlTest, TheWindowPickShowsItsRectangleFromTheFirstCornerToThePointer)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  const Picture before = surfacePicture(control);
  const auto changedOnRow = [&](const Picture& shown, int y, int from, int to) {
    int changed = 0;
    for (int x = from; x <= to; ++x)
      changed += shown.at(x, y) != before.at(x, y) ? 1 : 0;
    return changed;
  };
  control.startWindowPick(CPQDwgCtrl::kPickForPrint);
  clickAt(&control, QPoint(40, 30));
  sendMouse(&control, QEvent::MouseMove, QPoint(200, 150), Qt::NoButton);
  const Picture wide = surfacePicture(control);
  EXPECT_GT(changedOnRow(wide, 30, 40, 200), 40);
  EXPECT_GT(changedOnRow(wide, 150, 40, 200), 40);
  sendMouse(&control, QEvent::MouseMove, QPoint(100, 100), Qt::NoButton);
  const Picture narrow = surfacePicture(control);
  EXPECT_EQ(changedOnRow(narrow, 150, 0, control.width() - 1), 0);
  EXPECT_GT(changedOnRow(narrow, 100, 40, 100), 15);
  sendKey(&control, Qt::Key_Escape);
  EXPECT_EQ(surfacePicture(control).differences(before), 0);
}

// The print settings end the markup tool and disarm the view command, whether they are
// confirmed or not.
TEST_F(DwgCtrlTest, ThePrintSettingsEndTheMarkupToolAndTheViewCommand)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  ModalAnswers answers([](QDialog& dialog) { dialog.reject(); });
  bool preview = false;
  control.startRectangleMarkup();
  ASSERT_NE(control.markupMode(), int(PickPointTool::kNone));
  EXPECT_EQ(control.showPrintSettings(preview), 0);
  EXPECT_EQ(control.markupMode(), int(PickPointTool::kNone));
  control.startRedLine();
  ASSERT_TRUE(control.drawingRedLine());
  control.showPrintSettings(preview);
  EXPECT_FALSE(control.drawingRedLine());
  control.startZoomWindow();
  ASSERT_EQ(control.services().commandActive, 1);
  control.showPrintSettings(preview);
  EXPECT_EQ(control.services().commandActive, 0);
  EXPECT_EQ(answers.seen.size(), 3u);
}
