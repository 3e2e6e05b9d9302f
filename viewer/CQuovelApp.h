#pragma once
#include <QLocale>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class CMainFrame;
class CPQDwgCtrl;
class QDialog;
class QTranslator;
class QWidget;

// The application: made by main() right after the Qt application, it starts the main
// window (optionally on a drawing), keeps the language, and acts on the drawing control
// from anywhere in the program through its keyboard and wheel filter.
class CQuovelApp : public QObject
{
public:
  // Reads the language mode from the registry and filters the application's events.
  CQuovelApp();
  ~CQuovelApp() override;
  CQuovelApp(const CQuovelApp&) = delete;
  CQuovelApp& operator=(const CQuovelApp&) = delete;

  // The one application object; null before it is made or after it is gone.
  static CQuovelApp* instance();

  // The application title: it captions message boxes and names the settings profile.
  static const QString& title();
  // The message shown when the language catalogue cannot be loaded.
  static const QString& languageFailureText();

  // Start-up: the language (a German user locale loads the catalogue when none was
  // chosen), the main window with its view and settings, shown and then maximised, and
  // the drawing waiting from OpenDocumentFile. False when the window cannot be made.
  bool InitInstance(const QLocale& userLocale = QLocale::system());
  // Keeps the path to open once the window is shown.
  void OpenDocumentFile(const QString& path);

  CMainFrame* mainFrame() const { return m_frame.get(); }

  // -1 not chosen, 0 English, 1 German.
  int languageMode() const { return m_languageMode; }
  // 1 selects German (loading the catalogue when needed), any other mode English; false
  // when the catalogue cannot be loaded, which leaves everything as it was.
  bool switchLanguage(int mode);
  // Whether the catalogue is wanted at start-up for the mode and the user's locale.
  static bool germanWanted(int languageMode, const QLocale& userLocale);

  // Shows the about box.
  void OnAppAbout();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool loadLanguageLibrary();
  bool filterWheel(QEvent* event);
  bool filterKey(QEvent* event);

  std::unique_ptr<CMainFrame> m_frame;
  std::unique_ptr<QTranslator> m_translator;
  bool m_translatorInstalled = false;
  int m_languageMode = -1;
  bool m_pendingOpen = false;
  QString m_pendingPath;
  // The last wheel turn given to the drawing: Qt offers a turn again to each parent.
  struct WheelTurn
  {
    quint64 timestamp = 0;
    QPointF position;
    QPoint delta;
    bool operator==(const WheelTurn&) const = default;
  } m_lastWheel;
  bool m_wheelSeen = false;
};

// Shows a message box with an OK button captioned with the caption, else the application
// title, with the drawing control's dialog-open flag held; while a hook is set the hook
// receives the text instead (no modal box).
void showMessageBox(const QString& text, const QString& caption = QString());
using MessageBoxHook = std::function<void(const QString& text)>;
void setMessageBoxHook(MessageBoxHook hook);
// Asks a question with Yes and No buttons in a message box captioned with the
// application title; true for Yes. While a question hook is set the hook answers; else
// while a message box hook is set it receives the text and the answer is No.
bool askYesNo(const QString& text);
// Asks whether the existing file of the path is to be replaced; true for Yes.
bool askReplaceFile(const QString& path);
enum class QuestionAnswer { Yes, No, Cancel };
// The same question with Cancel as well, for one that guards the user's work: Esc and the
// close box mean Cancel. The hooks answer as for askYesNo (the question hook's false is No).
// Captioned with the caption, else the application title.
QuestionAnswer askYesNoCancel(const QString& text, const QString& caption = QString());
using QuestionHook = std::function<bool(const QString& text)>;
void setQuestionHook(QuestionHook hook);
// Opens a file or an address with the desktop's handler; false when none takes it. While
// an opener is set it receives the address instead; an empty one returns to the desktop.
bool openWithDesktop(const QUrl& url);
using DesktopOpener = std::function<bool(const QUrl& url)>;
void setDesktopOpener(DesktopOpener opener);
bool hasDesktopOpener();
// A report of many lines under its heading: in a scrolling, copyable text area of some 80
// columns and 25 lines (at most two thirds of the screen), with OK and Copy buttons; the
// hook, while set, receives the heading and the lines as one text.
std::unique_ptr<QDialog> makeReportDialog(const QString& heading, const QStringList& report, QWidget* parent);
void showReportBox(const QString& heading, const QStringList& report);

// Holds the active drawing control's dialog-open flag for the life of a modal dialog: the
// keyboard shortcuts and the wheel leave the drawing alone meanwhile.
class DialogOpenScope
{
public:
  DialogOpenScope();
  ~DialogOpenScope();
  DialogOpenScope(const DialogOpenScope&) = delete;
  DialogOpenScope& operator=(const DialogOpenScope&) = delete;

private:
  CPQDwgCtrl* m_control;
  bool m_wasOpen;
};
