#include "viewer/CQuovelApp.h"

#include "viewer/CHyperLink.h"
#include "viewer/CInplaceEdit.h"
#include "viewer/CLayerComboBox.h"
#include "viewer/CMainFrame.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/CQuovel2005View.h"
#include "viewer/RegistrySettings.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QTranslator>
#include <QWheelEvent>

#include <algorithm>
#include <array>

namespace {

CQuovelApp* theApp = nullptr;
MessageBoxHook messageBoxHook;
QuestionHook questionHook;
DesktopOpener desktopOpener;

// The single-key shortcuts on the active drawing control.
struct KeyCommand
{
  int key;
  void (CPQDwgCtrl::*command)();
};
constexpr KeyCommand kKeyCommands[] = {
    {Qt::Key_A, &CPQDwgCtrl::zoomExtents},   {Qt::Key_F, &CPQDwgCtrl::toggleFullScreen},
    {Qt::Key_P, &CPQDwgCtrl::startPan},      {Qt::Key_R, &CPQDwgCtrl::startPan},
    {Qt::Key_W, &CPQDwgCtrl::startZoomWindow}, {Qt::Key_Delete, &CPQDwgCtrl::deleteSelectedMarkups},
    {Qt::Key_Escape, &CPQDwgCtrl::deselectAllMarkups},
};

// The territories of the German user locales that select the German catalogue.
constexpr std::array kGermanTerritories = {QLocale::Germany, QLocale::Switzerland, QLocale::Austria,
                                           QLocale::Luxembourg, QLocale::Liechtenstein};

// The drawing is left alone while a modal dialog of the program runs or a menu is open
// (its letters choose its items).
bool dialogRunning(const CPQDwgCtrl& control)
{
  return control.dialogOpen() || QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

QWidget* messageParent() { return theApp ? theApp->mainFrame() : nullptr; }

}

DialogOpenScope::DialogOpenScope()
    : m_control(CPQDwgCtrl::getActiveDwgCtrl())
    , m_wasOpen(m_control && m_control->dialogOpen())
{
  if (m_control)
    m_control->setDialogOpen(true);
}

DialogOpenScope::~DialogOpenScope()
{
  if (m_control)
    m_control->setDialogOpen(m_wasOpen);
}

void setMessageBoxHook(MessageBoxHook hook) { messageBoxHook = std::move(hook); }

void setDesktopOpener(DesktopOpener opener) { desktopOpener = std::move(opener); }

bool hasDesktopOpener() { return bool(desktopOpener); }

bool openWithDesktop(const QUrl& url)
{
  return desktopOpener ? desktopOpener(url) : QDesktopServices::openUrl(url);
}

void showMessageBox(const QString& text, const QString& caption)
{
  if (messageBoxHook) {
    messageBoxHook(text);
    return;
  }
  const DialogOpenScope dialogOpen;
  QMessageBox box(QMessageBox::NoIcon, caption.isEmpty() ? CQuovelApp::title() : caption, text, QMessageBox::Ok,
                  messageParent());
  box.exec();
}

void setQuestionHook(QuestionHook hook) { questionHook = std::move(hook); }

namespace {

// A box of the buttons given; the one pressed, or the box's escape button for Esc and the
// close box (No among Yes and No, Cancel where it is offered).
QuestionAnswer askQuestion(const QString& text, QMessageBox::StandardButtons buttons, const QString& caption)
{
  if (questionHook)
    return questionHook(text) ? QuestionAnswer::Yes : QuestionAnswer::No;
  if (messageBoxHook) {
    messageBoxHook(text);
    return QuestionAnswer::No;
  }
  const DialogOpenScope dialogOpen;
  QMessageBox box(QMessageBox::NoIcon, caption.isEmpty() ? CQuovelApp::title() : caption, text, buttons,
                  messageParent());
  switch (box.exec()) {
  case QMessageBox::Yes:
    return QuestionAnswer::Yes;
  case QMessageBox::No:
    return QuestionAnswer::No;
  default:
    return QuestionAnswer::Cancel;
  }
}

} // namespace

bool askYesNo(const QString& text)
{
  return askQuestion(text, QMessageBox::Yes | QMessageBox::No, QString()) == QuestionAnswer::Yes;
}

bool askReplaceFile(const QString& path)
{
  return askYesNo(QCoreApplication::translate("CQuovelApp", "%1 already exists.\nDo you want to replace it?")
                      .arg(QDir::toNativeSeparators(path)));
}

QuestionAnswer askYesNoCancel(const QString& text, const QString& caption)
{
  return askQuestion(text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, caption);
}

std::unique_ptr<QDialog> makeReportDialog(const QString& heading, const QStringList& report, QWidget* parent)
{
  auto dialog = std::make_unique<QDialog>(parent);
  dialog->setWindowTitle(CQuovelApp::title());
  auto* layout = new QVBoxLayout(dialog.get());
  auto* label = new QLabel(heading, dialog.get());
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* text = new QPlainTextEdit(report.join(u'\n'), dialog.get());
  text->setObjectName(QStringLiteral("reportText"));
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  layout->addWidget(text, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog.get());
  QPushButton* copy = buttons->addButton(QObject::tr("Copy"), QDialogButtonBox::ActionRole);
  copy->setObjectName(QStringLiteral("copyReport"));
  QObject::connect(copy, &QPushButton::clicked, text,
                   [text] { QGuiApplication::clipboard()->setText(text->toPlainText()); });
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
  layout->addWidget(buttons);
  // Some 80 columns and 25 lines, never more than two thirds of the screen: the text
  // scrolls and the buttons stay in reach.
  const QFontMetrics metrics(text->font());
  QSize size(metrics.horizontalAdvance(QLatin1Char('x')) * 80, metrics.lineSpacing() * 25);
  size += QSize(0, label->sizeHint().height() + buttons->sizeHint().height());
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableSize() * 2 / 3);
  dialog->resize(size);
  return dialog;
}

void showReportBox(const QString& heading, const QStringList& report)
{
  if (messageBoxHook) {
    messageBoxHook(heading + u'\n' + report.join(u'\n'));
    return;
  }
  const DialogOpenScope dialogOpen;
  makeReportDialog(heading, report, messageParent())->exec();
}

CQuovelApp::CQuovelApp()
    : m_languageMode(loadLanguageMode())
{
  theApp = this;
  qApp->installEventFilter(this);
}

CQuovelApp::~CQuovelApp()
{
  qApp->removeEventFilter(this);
  // The frame goes first: it writes the language mode on its way out.
  m_frame.reset();
  if (m_translatorInstalled)
    QCoreApplication::removeTranslator(m_translator.get());
  if (theApp == this)
    theApp = nullptr;
}

CQuovelApp* CQuovelApp::instance() { return theApp; }

const QString& CQuovelApp::title()
{
  static const QString text = QStringLiteral("Quovel2005");
  return text;
}

const QString& CQuovelApp::languageFailureText()
{
  static const QString text = QStringLiteral("Can not found resource dll.");
  return text;
}

bool CQuovelApp::germanWanted(int languageMode, const QLocale& userLocale)
{
  if (languageMode == 1)
    return true;
  return languageMode == -1 && userLocale.language() == QLocale::German &&
         std::find(kGermanTerritories.begin(), kGermanTerritories.end(), userLocale.territory()) !=
             kGermanTerritories.end();
}

bool CQuovelApp::loadLanguageLibrary()
{
  if (!m_translator) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QCoreApplication::applicationDirPath() + QStringLiteral("/lang/De.qm"))) {
      showMessageBox(languageFailureText());
      return false;
    }
    m_translator = std::move(translator);
  }
  if (!m_translatorInstalled)
    m_translatorInstalled = QCoreApplication::installTranslator(m_translator.get());
  m_languageMode = 1;
  return true;
}

bool CQuovelApp::switchLanguage(int mode)
{
  if (mode == 1)
    return loadLanguageLibrary();
  if (m_translatorInstalled)
    QCoreApplication::removeTranslator(m_translator.get());
  m_translatorInstalled = false;
  m_languageMode = 0;
  return true;
}

bool CQuovelApp::InitInstance(const QLocale& userLocale)
{
  if (germanWanted(m_languageMode, userLocale))
    loadLanguageLibrary();
  QCoreApplication::setOrganizationName(QStringLiteral("Parlinq"));
  QCoreApplication::setApplicationName(title());
  m_frame = std::make_unique<CMainFrame>();
  m_frame->view()->initialUpdate();
  m_frame->show();
  m_frame->showMaximized();
  // The drawing is fitted to the window at its maximised size.
  QCoreApplication::processEvents();
  if (m_pendingOpen) {
    m_pendingOpen = false;
    m_frame->openFromCommandLine(m_pendingPath);
  }
  return true;
}

void CQuovelApp::OpenDocumentFile(const QString& path)
{
  m_pendingOpen = true;
  m_pendingPath = path;
}

void CQuovelApp::OnAppAbout()
{
  const DialogOpenScope dialogOpen;
  QDialog box(m_frame.get());
  box.setObjectName(QStringLiteral("100"));
  box.setWindowTitle(title());
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(new QLabel(QStringLiteral("<b>Quovel 2007</b><br>Version 0.1<br><br>A viewer of DWG, DXF and DWF "
                                              "drawings, on its own drawing-database toolkit."),
                               &box));
  layout->addWidget(new QLabel(QStringLiteral("Parlinq, 2005-2007"), &box));
  // Pure blue, underlined, with the hand cursor.
  constexpr COLORREF kLinkColour = 0xFF0000;
  auto* mail = new CHyperLink(QStringLiteral("quovel@parlinq.example"), &box);
  mail->setMailLink(true, false).setTextColour(kLinkColour).setUnderline(true).setLinkCursor(Qt::PointingHandCursor);
  auto* web = new CHyperLink(QStringLiteral("https://parlinq.example/quovel"), &box);
  web->setWebLink(true, false).setTextColour(kLinkColour).setUnderline(true).setLinkCursor(Qt::PointingHandCursor);
  layout->addWidget(mail);
  layout->addWidget(web);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  layout->addWidget(buttons);
  box.exec();
}

bool CQuovelApp::eventFilter(QObject* watched, QEvent* event)
{
  // While the layer list is dropped down, everything goes its usual way.
  if (!watched->isWidgetType() || CLayerComboBox::openCombo())
    return false;
  if (event->type() == QEvent::Wheel)
    return filterWheel(event);
  if (event->type() == QEvent::KeyPress)
    return filterKey(event);
  return false;
}

bool CQuovelApp::filterWheel(QEvent* event)
{
  const auto* wheel = static_cast<QWheelEvent*>(event);
  CPQDwgCtrl* control = CPQDwgCtrl::getActiveDwgCtrl();
  if (!control || control->wheelBusy() || dialogRunning(*control))
    return false;
  const WheelTurn turn{wheel->timestamp(), wheel->globalPosition(), wheel->angleDelta()};
  if (m_wheelSeen && turn == m_lastWheel)
    return false;
  m_wheelSeen = true;
  m_lastWheel = turn;
  const QPoint screen = wheel->globalPosition().toPoint();
  control->zoomByWheel(screen.x(), screen.y(), wheel->angleDelta().y());
  // The turn goes on to the window under the cursor as well.
  return false;
}

bool CQuovelApp::filterKey(QEvent* event)
{
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
    return false;
  CPQDwgCtrl* control = CPQDwgCtrl::getActiveDwgCtrl();
  // Letters typed into a note's edit are the note's, even with the dialog flag cleared.
  if (!control || dialogRunning(*control) || CInplaceEdit::hasFocusedEdit())
    return false;
  // A key other than F1 first cancels a pending dimension, then goes its usual way.
  if (control->dimensionPending() && key->key() != Qt::Key_F1)
    control->cancelDimension();
  // Delete acts on the markups of the drawing shown; over the browser it is the list's.
  if (key->key() == Qt::Key_Delete && !control->isVisible())
    return false;
  for (const KeyCommand& command : kKeyCommands)
    if (key->key() == command.key) {
      (control->*command.command)();
      return true;
    }
  return false;
}
