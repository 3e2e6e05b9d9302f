#include "DwgCtrlTestSupport.h"
#include "PdfPages.h"
#include "ScopedEnvironment.h"
#include "WidgetTestSupport.h"

#include "viewer/COutputDoneDlg.h"
#include "viewer/CQuovelApp.h"
#include "viewer/IconProgressBar.h"
#include "viewer/CPdfWizardDlg.h"
#include "viewer/PdfOutput.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The PDF output wizard's pages and buttons, the output page's modes and item checks, the
// layouts written merged or one file each, and the dialog that tells the outcome.

namespace {

template <class Control> Control* control(QWidget& parent, int id)
{
  return parent.findChild<Control*>(QString::number(id));
}

class PdfOutputTest : public DwgCtrlTest
{
protected:
  PdfOutputTest()
  {
    place(m_control);
    EXPECT_EQ(m_control.OpenDwg(samplePath("example_2000.dwg")), 1);
  }

  CPQDwgCtrl m_control;
  TempFolder m_files;
};

} // namespace

TEST_F(PdfOutputTest, BackNextAndFinishFollowThePageShown)
{
  CPdfWizardDlg wizard(PdfOutputRequest{QStringLiteral("/out/plan.pdf")}, {QStringLiteral("Model")});
  wizard.show();
  struct Step
  {
    void (CPdfWizardDlg::*move)();
    int page;
    bool back, next, finish;
  } steps[] = {
      {nullptr, CPdfOutputPage::kPageId, false, true, false},
      {&CPdfWizardDlg::back, CPdfOutputPage::kPageId, false, true, false},
      {&CPdfWizardDlg::next, CPdfPageSettingsPage::kPageId, true, false, true},
      {&CPdfWizardDlg::next, CPdfPageSettingsPage::kPageId, true, false, true},
      {&CPdfWizardDlg::back, CPdfOutputPage::kPageId, false, true, false},
  };
  for (const Step& step : steps) {
    if (step.move)
      (wizard.*step.move)();
    ASSERT_NE(wizard.activePage(), nullptr);
    EXPECT_EQ(wizard.activePage()->pageResourceId(), step.page);
    EXPECT_TRUE(wizard.activePage()->isVisible());
    EXPECT_EQ(wizard.backButton()->isEnabled(), step.back);
    EXPECT_EQ(wizard.nextButton()->isVisible(), step.next);
    EXPECT_EQ(wizard.nextButton()->isEnabled(), step.next);
    EXPECT_EQ(wizard.finishButton()->isVisible(), step.finish);
    EXPECT_EQ(wizard.finishButton()->isEnabled(), step.finish);
  }
  // Finish from the last page ends the wizard with the fields taken.
  wizard.next();
  control<QLineEdit>(wizard, 1207)->setText(QStringLiteral("150"));
  wizard.finish();
  EXPECT_EQ(wizard.result(), CPdfWizardDlg::kFinishId);
  EXPECT_EQ(wizard.request.dotsPerInch, 150);
  EXPECT_EQ(wizard.request.layouts, QStringList{QStringLiteral("Model")});
}

TEST_F(PdfOutputTest, PagesWithAHeaderShowUnderAWhiteBandWithTheirTitleAndSubtitle)
{
  CPdfWizardDlg wizard(PdfOutputRequest{QStringLiteral("/out/plan.pdf")}, {QStringLiteral("Model")});
  wizard.resize(560, 460);
  wizard.show();
  const QWidget* area = control<QWidget>(wizard, 1221);
  ASSERT_NE(area, nullptr);
  const auto inkIn = [](const QImage& image, const QRect& rect) {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x)
        if (qGray(image.pixel(x, y)) < 128)
          return true;
    return false;
  };
  struct Case
  {
    const char* name;
    void (CPdfWizardDlg::*move)();
    bool header;
    bool secondSubtitleLine;
  } cases[] = {{"the output page", nullptr, true, false},
               {"the page settings", &CPdfWizardDlg::next, true, true},
               {"a page without a header", &CPdfWizardDlg::back, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.header)
      wizard.outputPage()->hasHeader = 0;
    if (c.move)
      (wizard.*c.move)();
    QApplication::processEvents();
    const QImage shot = wizard.grab().toImage();
    const QRect band(area->geometry().topLeft(), QSize(area->width(), wizard.headerHeight));
    const CPdfWizardPage* page = wizard.activePage();
    // The etched line under the page area is there with or without a header.
    EXPECT_EQ(shot.pixel(band.left() + 4, area->geometry().bottom() + 1), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(shot.pixel(band.left() + 4, area->geometry().bottom() + 2), qRgb(255, 255, 255));
    if (!c.header) {
      EXPECT_EQ(page->y(), 0);
      continue;
    }
    EXPECT_EQ(page->y(), wizard.headerHeight + 2);
    EXPECT_EQ(shot.pixel(band.left() + 4, band.top() + 4), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(band.left() + 4, band.bottom() + 1), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(shot.pixel(band.left() + 4, band.bottom() + 2), qRgb(255, 255, 255));
    // The bold title from 20, 10, the subtitle from 40, 25 and its second line from 40, 35
    // (its letters below the first line's).
    EXPECT_TRUE(inkIn(shot, QRect(band.left() + 20, band.top() + 10, 120, 13)));
    EXPECT_FALSE(inkIn(shot, QRect(band.left(), band.top(), 18, band.height())));
    EXPECT_TRUE(inkIn(shot, QRect(band.left() + 40, band.top() + 25, 200, 9)));
    EXPECT_EQ(inkIn(shot, QRect(band.left() + 40, band.top() + 41, 200, 5)), c.secondSubtitleLine);
  }
}

// At the wizard's own size the band holds every page's title and subtitle lines whole.
TEST_F(PdfOutputTest, TheHeaderBandHoldsEachPagesTitleAndSubtitleWhole)
{
  CPdfWizardDlg wizard(PdfOutputRequest{QStringLiteral("/out/plan.pdf")}, {QStringLiteral("Model")});
  wizard.show();
  QApplication::processEvents();
  const QWidget* area = control<QWidget>(wizard, 1221);
  ASSERT_NE(area, nullptr);
  QFont bold(QStringLiteral("SimSun"));
  bold.setPixelSize(12);
  bold.setBold(true);
  QFont regular(bold);
  regular.setBold(false);
  for (const bool next : {false, true}) {
    if (next)
      wizard.next();
    const CPdfWizardPage* page = wizard.activePage();
    ASSERT_TRUE(page && page->hasHeader);
    SCOPED_TRACE(page->headerSubtitle.toStdString());
    EXPECT_LE(20 + QFontMetrics(bold).horizontalAdvance(page->headerTitle), area->width());
    for (const QString& line : page->headerSubtitle.split(u'\n'))
      EXPECT_LE(40 + QFontMetrics(regular).horizontalAdvance(line), area->width());
  }
}

// The wizard proposes the file of the drawing shown; Finish over an existing file asks,
// No bringing the wizard back with the file as it was, Yes replacing it.
TEST_F(PdfOutputTest, TheProposedFileFollowsTheDrawingAndReplacingOneAsks)
{
  const auto copy = [this](const char* sample, const char* name) {
    std::ifstream in(sampleFile(sample), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QString::fromStdString(m_files.write(name, bytes));
  };
  const QString line = copy("2000/Line.dwg", "line.dwg");
  const QString arc = copy("2004/Arc.dwg", "arc.dwg");
  QStringList proposed;
  int finishes = 0;
  ModalAnswers answers([&](QDialog& dialog) {
    if (auto* done = dynamic_cast<COutputDoneDlg*>(&dialog)) {
      closeWhenFinished(*done);
      return;
    }
    auto* wizard = dynamic_cast<CPdfWizardDlg*>(&dialog);
    if (!wizard || finishes == 0) {
      dialog.reject();
      return;
    }
    --finishes;
    proposed << control<QLineEdit>(*wizard, 1092)->text();
    wizard->next();
    wizard->finishButton()->click();
  });
  QStringList questions;
  bool replace = false;
  setQuestionHook([&](const QString& question) {
    questions << question;
    return replace;
  });
  const struct Unhook
  {
    ~Unhook() { setQuestionHook({}); }
  } unhook;

  const QString linePdf = QString::fromStdString(m_files.file("line.pdf"));
  const QString arcPdf = QString::fromStdString(m_files.file("arc.pdf"));
  ASSERT_EQ(m_control.OpenDwg(line), 1);
  finishes = 1;
  m_control.publishPdf();
  ASSERT_EQ(m_control.OpenDwg(arc), 1);
  finishes = 1;
  m_control.publishPdf();
  EXPECT_EQ(proposed, (QStringList{linePdf, arcPdf}));
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_GE(pdfPageCount(arcPdf.toStdString()), 1);

  const std::string old = "old pages";
  m_files.write("arc.pdf", old);
  const auto arcBytes = [&] {
    std::ifstream in(arcPdf.toStdString(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // No: the wizard again, which is cancelled; the file stays.
  proposed.clear();
  finishes = 1;
  m_control.publishPdf();
  EXPECT_EQ(proposed, QStringList{arcPdf});
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].contains(QStringLiteral("already exists"))) << questions[0].toStdString();
  // Two outputs of a wizard and a done dialog each, then the wizard twice.
  EXPECT_EQ(answers.seen.size(), 6u);
  EXPECT_EQ(arcBytes(), old);
  replace = true;
  finishes = 1;
  m_control.publishPdf();
  EXPECT_EQ(questions.size(), 2);
  EXPECT_NE(arcBytes(), old);
  EXPECT_GE(pdfPageCount(arcPdf.toStdString()), 1);
}

TEST_F(PdfOutputTest, OneFilePerItemKeepsTheFileNameForTheWayBack)
{
  CPdfWizardDlg wizard(PdfOutputRequest{QStringLiteral("/out/plan.pdf")}, {QStringLiteral("Model")});
  wizard.show();
  QLineEdit* path = control<QLineEdit>(wizard, 1092);
  QRadioButton* merge = control<QRadioButton>(wizard, 1208);
  QRadioButton* separate = control<QRadioButton>(wizard, 1209);
  const struct
  {
    QRadioButton* radio;
    const char* shown;
    int merged;
  } clicks[] = {{separate, "/out", 0}, {separate, "/out", 0}, {merge, "/out/plan.pdf", 1}, {merge, "/out/plan.pdf", 1}};
  for (const auto& click : clicks) {
    click.radio->click();
    EXPECT_EQ(path->text(), QString::fromLatin1(click.shown));
    EXPECT_EQ(wizard.outputPage()->mergeIntoOne, click.merged);
  }
  // A typed path survives the switch.
  path->setText(QStringLiteral("/plans/site.pdf"));
  separate->click();
  EXPECT_EQ(path->text(), QStringLiteral("/plans"));
  merge->click();
  EXPECT_EQ(path->text(), QStringLiteral("/plans/site.pdf"));
}

TEST_F(PdfOutputTest, AClickOnAnItemsIconTogglesItsCheckAndOnItsLabelNot)
{
  const QStringList items{QStringLiteral("Model"), QStringLiteral("Layout1")};
  CPdfWizardDlg wizard(PdfOutputRequest{QStringLiteral("/out/plan.pdf")}, items);
  wizard.resize(500, 400);
  wizard.show();
  QTreeWidget* tree = wizard.outputPage()->tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(wizard.outputPage()->checkedItems(), items);
  const QRect row = tree->visualItemRect(tree->topLevelItem(1));
  const QPoint icon(row.left() + tree->iconSize().width() / 2 + 2, row.center().y());
  const QPoint label(row.left() + tree->iconSize().width() + 30, row.center().y());
  clickAt(tree->viewport(), label);
  EXPECT_EQ(wizard.outputPage()->checkedItems(), items);
  clickAt(tree->viewport(), icon);
  EXPECT_EQ(wizard.outputPage()->checkedItems(), QStringList{QStringLiteral("Model")});
  clickAt(tree->viewport(), icon);
  EXPECT_EQ(wizard.outputPage()->checkedItems(), items);
}

TEST_F(PdfOutputTest, MergedLayoutsArePagesOfOneFileAndSeparateOnesFilesOfAFolder)
{
  const QStringList layouts = drawingLayoutNames(m_control);
  ASSERT_GE(layouts.size(), 2);
  EXPECT_EQ(layouts.front(), QStringLiteral("Model"));
  const QString shownBefore = m_control.layoutName();
  PdfOutputRequest request;
  request.layouts = layouts.mid(0, 2);
  request.dotsPerInch = 150;
  request.outputPath = QString::fromStdString(m_files.file("plan.pdf"));
  QStringList steps;
  QStringList written;
  EXPECT_EQ(writeDrawingPdf(
                m_control, request, [&](const QString& status) { return steps << status, true; }, written),
            QString());
  EXPECT_EQ(written, QStringList{request.outputPath});
  EXPECT_EQ(steps.size(), 2);
  EXPECT_EQ(pdfPageCount(request.outputPath.toStdString()), 2);
  EXPECT_EQ(m_control.layoutName(), shownBefore);
  // The markup command chosen before outlives the output.
  m_control.startRedLine();
  EXPECT_EQ(writeDrawingPdf(m_control, request, {}, written), QString());
  EXPECT_TRUE(m_control.drawingRedLine());
  m_control.OnRedLineEnd();

  request.mergeIntoOne = 0;
  request.outputPath = QString::fromStdString(m_files.path());
  EXPECT_EQ(writeDrawingPdf(m_control, request, {}, written), QString());
  ASSERT_EQ(written.size(), 2);
  for (const QString& file : written) {
    EXPECT_TRUE(file.endsWith(QStringLiteral(".pdf")));
    EXPECT_EQ(pdfPageCount(file.toStdString()), 1) << file.toStdString();
  }
  // Cancelled at the first layout: nothing written.
  request.mergeIntoOne = 1;
  request.outputPath = QString::fromStdString(m_files.file("cancelled.pdf"));
  EXPECT_FALSE(writeDrawingPdf(
                   m_control, request, [](const QString&) { return false; }, written)
                   .isEmpty());
  EXPECT_TRUE(written.isEmpty());
  EXPECT_FALSE(std::filesystem::exists(m_files.file("cancelled.pdf")));
}

TEST_F(PdfOutputTest, AFileThatCannotBeWrittenStaysAsItWasAndViewStaysOff)
{
  const std::string old = "old pages";
  const std::string oldPath = m_files.write("locked/plan.pdf", old);
  std::filesystem::permissions(m_files.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  std::filesystem::permissions(m_files.file("locked"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                   std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  PdfOutputRequest request;
  request.layouts = {QStringLiteral("Model")};
  request.dotsPerInch = 100;
  request.outputPath = QString::fromStdString(oldPath);
  QStringList written;
  QString why;
  {
    // The superuser writes into any folder: the output runs as nobody.
    const uid_t user = ::geteuid();
    ASSERT_TRUE(user != 0 || ::seteuid(65534) == 0);
    why = writeDrawingPdf(m_control, request, {}, written);
    ASSERT_TRUE(user != 0 || ::seteuid(0) == 0);
  }
  std::filesystem::permissions(m_files.file("locked"), std::filesystem::perms::owner_all);
  EXPECT_TRUE(why.contains(QStringLiteral("plan.pdf could not be written"))) << why.toStdString();
  EXPECT_TRUE(written.isEmpty());
  std::ifstream file(oldPath, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_files.file("locked")), {}), 1);

  int mailed = 0;
  COutputDoneDlg failed([&](const QString&) { ++mailed; });
  failed.finish(request.outputPath, why);
  EXPECT_EQ(failed.statusText(), why);
  EXPECT_FALSE(failed.viewButton()->isEnabled());
  EXPECT_FALSE(failed.mailButton()->isEnabled());
}

TEST_F(PdfOutputTest, TheDoneDialogsViewOpensTheFileWrittenAndMailSendsIt)
{
  const QString path = QString::fromStdString(m_files.file("plan.pdf"));
  QStringList opened;
  QStringList mailed;
  COutputDoneDlg done([&](const QString& file) { mailed << file; });
  done.finish(path, QString());
  done.setOpener([&](const QString& file) { opened << file; });
  done.show();
  EXPECT_TRUE(done.statusText().contains(QStringLiteral("plan.pdf")));
  ASSERT_TRUE(done.viewButton()->isEnabled());
  done.viewButton()->click();
  EXPECT_EQ(opened, QStringList{path});
  EXPECT_FALSE(done.isVisible());
  done.show();
  done.mailButton()->click();
  EXPECT_EQ(mailed, QStringList{path});
}

// View with no program for the file's kind says so, as the mail does: xdg-open (a
// stand-in first on PATH, ending with $FAKE_OPEN_EXIT) ends with status 3 and the message
// follows; 4, the program it started ending with a failure of its own, is that program's
// to show.
TEST_F(PdfOutputTest, ViewWithoutAProgramForTheFileSaysSo)
{
  TempFolder tools;
  tools.write("xdg-open", "#!/bin/sh\necho \"$1\" > \"" + tools.file("opened") + "\"\nexit $FAKE_OPEN_EXIT\n");
  std::filesystem::permissions(tools.file("xdg-open"), std::filesystem::perms::owner_all);
  const ScopedEnvironment path("PATH", tools.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
  std::vector<QString> messages;
  setMessageBoxHook([&](const QString& text) { messages.push_back(text); });
  const struct Unhook
  {
    ~Unhook() { setMessageBoxHook({}); }
  } unhook;
  const QString file = QString::fromStdString(m_files.write("plan.pdf", "%PDF-1.4"));
  for (const auto& [status, told] :
       {std::pair{"3", QStringLiteral("Cannot open %1: no program to open it was found.").arg(file)},
        std::pair{"4", QString()}}) {
    SCOPED_TRACE(status);
    const ScopedEnvironment exit("FAKE_OPEN_EXIT", status);
    std::filesystem::remove(tools.file("opened"));
    messages.clear();
    COutputDoneDlg done([](const QString&) {});
    done.finish(file, QString());
    done.show();
    done.viewButton()->click();
    EXPECT_FALSE(done.isVisible());
    // The stand-in has run, and its end has been seen.
    for (int i = 0; i < 500 && !std::filesystem::exists(tools.file("opened")); ++i)
      QThread::msleep(10);
    for (int i = 0; i < 50 && messages.empty(); ++i) {
      QApplication::processEvents();
      QThread::msleep(10);
    }
    EXPECT_EQ(messages, told.isEmpty() ? std::vector<QString>{} : std::vector<QString>{told});
    std::ifstream opened(tools.file("opened"));
    std::string line;
    std::getline(opened, line);
    EXPECT_EQ(line, file.toStdString());
  }
}

// While the work runs the dialog shows its status over a bar that moves with each step,
// View, Mail to and Close off, and it cannot be closed: the window under it stays out of
// reach until the work is done. Then the bar stands at 100 with the buttons on, and the
// dialog stays open until it is closed.
TEST_F(PdfOutputTest, TheDoneDialogsBarMovesWhileTheWorkRunsThenStandsAtTheEnd)
{
  COutputDoneDlg done([](const QString&) {});
  done.begin();
  EXPECT_TRUE(done.isVisible());
  auto* close = done.findChild<QPushButton*>(QStringLiteral("1"));
  ASSERT_NE(close, nullptr);
  std::vector<int> positions;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(close->isEnabled());
    close->click();
    sendKey(&done, Qt::Key_Escape);
    done.close();
    done.reject();
    EXPECT_TRUE(done.isVisible());
    done.step(QStringLiteral("Layout%1").arg(i));
    EXPECT_EQ(done.statusText(), QStringLiteral("Layout%1").arg(i));
    EXPECT_FALSE(done.viewButton()->isEnabled());
    EXPECT_FALSE(done.mailButton()->isEnabled());
    positions.push_back(done.progressBar()->position());
  }
  EXPECT_LT(positions[0], positions[1]);
  EXPECT_LT(positions[1], positions[2]);
  EXPECT_LT(positions[2], 100);
  done.finish(QString::fromStdString(m_files.file("plan.pdf")), QString());
  EXPECT_EQ(done.progressBar()->position(), 100);
  EXPECT_TRUE(done.viewButton()->isEnabled());
  EXPECT_TRUE(done.mailButton()->isEnabled());
  EXPECT_TRUE(done.isVisible());
  EXPECT_TRUE(close->isEnabled());
  close->click();
  EXPECT_FALSE(done.isVisible());
}
