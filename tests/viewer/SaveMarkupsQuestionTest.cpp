#include "DwgFileTestSupport.h"
#include "ViewerAppTestSupport.h"
#include "WidgetTestSupport.h"

#include "viewer/markups/CPQRedLine.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include <functional>
#include <string>
#include <vector>

// The question asked before unsaved markups would be dropped (File > Exit, the window's
// close box, another drawing) or go out of sight (back to the browser), answered in its
// real message box: Yes saves, No discards, and Cancel, Esc or the box's close button keep
// the window, the drawing and its markups.

namespace {

const QString kQuestion = QString::fromUtf8("保存所作标记到文件中？");

const struct
{
  const char* name;
  std::function<void(CMainFrame&)> leave;
} kLeaving[] = {
    {"File > Exit", [](CMainFrame& frame) { frame.runCommand(CMainFrame::kExit); }},
    {"the window's close box",
     [](CMainFrame& frame) {
       QCloseEvent event;
       QCoreApplication::sendEvent(&frame, &event);
       if (event.isAccepted())
         frame.hide();
     }},
    {"the second recent drawing", [](CMainFrame& frame) { frame.recentFileAction(1)->trigger(); }},
    {"back to the browser", [](CMainFrame& frame) { frame.runCommand(CMainFrame::kBackToBrowser); }},
};

const struct
{
  const char* name;
  std::function<void(QMessageBox&)> decline;
} kDeclining[] = {
    {"Cancel",
     [](QMessageBox& box) {
       QAbstractButton* cancel = box.button(QMessageBox::Cancel);
       ASSERT_TRUE(cancel) << "the question offers no Cancel";
       cancel->click();
     }},
    {"Esc", [](QMessageBox& box) { sendKey(&box, Qt::Key_Escape); }},
    {"the box's close button", [](QMessageBox& box) { box.close(); }},
};

class SaveMarkupsQuestionTest : public ViewerAppTest
{
protected:
  // The drawing shown with one unsaved red line; the other drawing second in the recent
  // files. Message boxes come up for real.
  void startWithMarkup()
  {
    start(m_other);
    ASSERT_TRUE(view().OpenDrawing(m_drawing));
    ASSERT_EQ(frame().recentFiles(), (QStringList{m_drawing, m_other}));
    addRedLine();
    setMessageBoxHook({});
  }

  void addRedLine()
  {
    auto line = std::make_unique<CPQRedLine>();
    line->setLayoutName(control().layoutName());
    line->addDrawingPoint({1, 2, 0});
    line->addDrawingPoint({3, 4, 0});
    control().markups().append(std::move(line));
    control().markups().setChanged(true);
  }

  const QString m_drawing = samplePath("2000/Line.dwg");
  const QString m_other = samplePath("2000/Arc.dwg");
};

TEST_F(SaveMarkupsQuestionTest, CancelEscAndTheCloseButtonKeepTheWindowTheDrawingAndItsMarkups)
{
  startWithMarkup();
  const std::string markups = control().markupsToText();
  const QvDbDatabase* database = control().database();
  for (const auto& leaving : kLeaving) {
    for (const auto& declining : kDeclining) {
      SCOPED_TRACE(std::string(leaving.name) + ", answered " + declining.name);
      std::vector<QString> questions;
      std::vector<QString> others;
      // The question is declined; nothing follows it, since the user chose to stay.
      ModalAnswers answers([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (box && box->text() == kQuestion) {
          questions.push_back(box->text());
          EXPECT_EQ(box->windowTitle(), QStringLiteral("Parlinq Quovel"));
          declining.decline(*box);
        } else {
          others.push_back(box ? box->text() : dialog.windowTitle());
          dialog.accept();
        }
      });
      leaving.leave(frame());
      settle();
      EXPECT_EQ(questions, std::vector<QString>{kQuestion});
      EXPECT_EQ(others, std::vector<QString>{});
      EXPECT_TRUE(frame().isVisible());
      EXPECT_TRUE(view().viewerMode());
      EXPECT_EQ(control().database(), database);
      EXPECT_EQ(control().drawingPath(), m_drawing);
      EXPECT_EQ(control().markupsToText(), markups);
      EXPECT_TRUE(control().markups().changed()) << "the question must come again";
      EXPECT_EQ(frame().recentFiles(), (QStringList{m_drawing, m_other}));
    }
  }
}

TEST_F(SaveMarkupsQuestionTest, YesSavesAndNoDiscardsBeforeGoingOn)
{
  startWithMarkup();
  const std::string markups = control().markupsToText();
  const QString saved = QString::fromStdString(m_user.file("kept.mrk"));
  QMessageBox::StandardButton answer = QMessageBox::Yes;
  ModalAnswers answers([&](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
      EXPECT_EQ(box->text(), kQuestion);
      box->button(answer)->click();
    } else if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
      acceptFileNamed(*files, saved);
    } else {
      dialog.reject();
    }
  });

  // Yes before another drawing: the markups are saved, then the other drawing opens.
  frame().recentFileAction(1)->trigger();
  settle();
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), markups);
  EXPECT_EQ(control().drawingPath(), m_other);
  EXPECT_TRUE(control().markups().items().empty());

  // No at File > Exit: the new markup is dropped unsaved and the window closes.
  addRedLine();
  answer = QMessageBox::No;
  frame().runCommand(CMainFrame::kExit);
  settle();
  EXPECT_FALSE(frame().isVisible());
  EXPECT_FALSE(control().markups().changed());
  EXPECT_EQ(answers.seen, (std::vector<std::string>{"QMessageBox", "QFileDialog", "QMessageBox"}));
}

// Markups go only into markup files: a drawing's name chosen in the save dialog gets
// ".mrk" and the drawing stays byte for byte; an existing file that holds no markups is
// never replaced; a markup file is replaced only when the user agrees, an empty file at once.
TEST_F(SaveMarkupsQuestionTest, MarkupsAreSavedOnlyIntoMarkupFiles)
{
  start(m_drawing);
  addRedLine();
  TempFolder folder;
  const std::vector<std::uint8_t> drawing = fileBytes(sampleFile("2004/Arc.dwg"));
  const std::string drawingBytes(drawing.begin(), drawing.end());
  const std::string victim = folder.write("victim.dwg", drawingBytes);
  const auto bytesOf = [](const std::string& path) {
    const std::vector<std::uint8_t> bytes = fileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  };
  std::string chosen = victim;
  ModalAnswers answers([&](QDialog& dialog) {
    if (auto* files = qobject_cast<QFileDialog*>(&dialog))
      acceptFileNamed(*files, QString::fromStdString(chosen));
    else
      dialog.reject();
  });
  std::vector<QString> questions;
  bool replace = false;
  setQuestionHook([&](const QString& question) {
    questions.push_back(question);
    return replace;
  });
  const struct Unhook
  {
    ~Unhook() { setQuestionHook({}); }
  } unhook;
  const auto save = [&] {
    m_messages.clear();
    questions.clear();
    ASSERT_TRUE(frame().runCommand(CMainFrame::kSaveMarkups));
    settle();
  };

  save();
  EXPECT_EQ(bytesOf(victim), drawingBytes);
  EXPECT_EQ(bytesOf(victim + ".mrk"), control().markupsToText());
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(m_messages.empty());
  EXPECT_FALSE(control().markups().changed());

  // A drawing under a markup file's name is not replaced, and the markups stay unsaved.
  addRedLine();
  chosen = folder.write("disguised.mrk", drawingBytes);
  save();
  EXPECT_EQ(bytesOf(chosen), drawingBytes);
  EXPECT_TRUE(questions.empty());
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_TRUE(m_messages[0].contains(QStringLiteral("holds no markups"))) << m_messages[0].toStdString();
  EXPECT_TRUE(control().markups().changed());

  // A markup file: the user is asked, and No keeps it.
  chosen = victim + ".mrk";
  const std::string old = bytesOf(chosen);
  save();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].contains(QStringLiteral("already exists"))) << questions[0].toStdString();
  EXPECT_EQ(bytesOf(chosen), old);
  EXPECT_TRUE(control().markups().changed());
  replace = true;
  save();
  EXPECT_EQ(bytesOf(chosen), control().markupsToText());
  EXPECT_NE(bytesOf(chosen), old);
  EXPECT_FALSE(control().markups().changed());

  // An empty file holds nothing to lose: the markups go into it unasked.
  addRedLine();
  chosen = folder.write("empty.mrk", "");
  save();
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(m_messages.empty());
  EXPECT_EQ(bytesOf(chosen), control().markupsToText());
  EXPECT_FALSE(control().markups().changed());
}

} // namespace
