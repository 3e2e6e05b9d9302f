#include "viewer/CPdfWizardDlg.h"

#include "viewer/CQuovelApp.h"

#include <QBitmap>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

QString translated(const char* text)
{
  return QCoreApplication::translate("CPdfWizardDlg", text);
}

template <class Control> Control* named(Control* control, int id)
{
  control->setObjectName(QString::number(id));
  return control;
}

// The two images of an item's check: an empty box and a ticked one.
QIcon checkIcon(bool checked)
{
  QPixmap picture(16, 16);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setPen(Qt::black);
  painter.drawRect(1, 1, 13, 13);
  if (checked) {
    painter.setPen(QPen(Qt::black, 2));
    painter.drawPolyline(QPolygon({QPoint(4, 8), QPoint(7, 11), QPoint(12, 4)}));
  }
  return QIcon(picture);
}

constexpr int kCheckRole = Qt::UserRole;

// A grey line along the row and a white one just below it.
void drawEtchedLine(QPainter& painter, int left, int right, int y)
{
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.drawLine(left, y, right, y);
  painter.setPen(Qt::white);
  painter.drawLine(left, y + 1, right, y + 1);
}

QFont headerFont(bool bold)
{
  QFont font(QStringLiteral("SimSun"));
  font.setPixelSize(12);
  font.setBold(bold);
  return font;
}

// The page's header in the band: its picture at the right end, its title and subtitle.
void drawHeader(QPainter& painter, const QRect& band, const CPdfWizardPage& page)
{
  painter.fillRect(band, Qt::white);
  drawEtchedLine(painter, band.left(), band.right(), band.bottom() + 1);
  if (!page.headerBitmap.isNull()) {
    QImage picture = page.headerBitmap;
    if (picture.width() > band.width() || picture.height() > band.height())
      picture = picture.scaled(band.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap shown = QPixmap::fromImage(picture);
    shown.setMask(QBitmap::fromImage(picture.createMaskFromColor(qRgb(0, 255, 255), Qt::MaskOutColor)));
    const int top = picture.height() < band.height() ? band.top() + (band.height() - picture.height()) / 2
                                                     : band.bottom() + 1 - picture.height();
    painter.drawPixmap(band.right() + 1 - 10 - picture.width(), top, shown);
  }
  painter.setPen(Qt::black);
  const auto write = [&](int x, int y, const QString& text) {
    painter.drawText(QRect(band.left() + x, band.top() + y, band.width(), band.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  };
  painter.setFont(headerFont(true));
  write(20, 10, page.headerTitle);
  painter.setFont(headerFont(false));
  const qsizetype lineBreak = page.headerSubtitle.indexOf(u'\n');
  write(40, 25, page.headerSubtitle.left(lineBreak));
  if (lineBreak >= 0)
    write(40, 35, page.headerSubtitle.mid(lineBreak + 1));
}

// The band width that shows the page's header whole: the title from 20 pixels, each
// subtitle line from 40, then the picture 10 pixels from the band's end.
int headerBandWidth(const CPdfWizardPage& page)
{
  const QFontMetrics bold(headerFont(true));
  const QFontMetrics regular(headerFont(false));
  int width = 20 + bold.horizontalAdvance(page.headerTitle);
  for (const QString& line : page.headerSubtitle.split(u'\n'))
    width = std::max(width, 40 + regular.horizontalAdvance(line));
  return width + 10 + (page.headerBitmap.isNull() ? 0 : page.headerBitmap.width() + 10);
}

struct Paper
{
  const char* name;
  QPageSize::PageSizeId id;
};
constexpr Paper kPapers[] = {{"A4", QPageSize::A4},       {"A3", QPageSize::A3},          {"A2", QPageSize::A2},
                             {"A1", QPageSize::A1},       {"A0", QPageSize::A0},          {"Letter", QPageSize::Letter},
                             {"Legal", QPageSize::Legal}, {"Tabloid", QPageSize::Tabloid}};

} // namespace

CPdfWizardPage::CPdfWizardPage(int resourceId, QWidget* parent)
    : QWidget(parent)
    , m_resourceId(resourceId)
{
  setObjectName(QString::number(resourceId));
}

CPdfOutputPage::CPdfOutputPage(const PdfOutputRequest& request, const QStringList& items, QWidget* parent)
    : CPdfWizardPage(kPageId, parent)
    , outputPath(request.outputPath)
    , withMarkups(request.withMarkups)
    , mergeIntoOne(request.mergeIntoOne ? 1 : 0)
    , m_path(named(new QLineEdit(this), 1092))
    , m_markups(named(new QCheckBox(translated("Draw the markups"), this), 1104))
    , m_merge(named(new QRadioButton(translated("Merge into one PDF file"), this), 1208))
    , m_separate(named(new QRadioButton(translated("One PDF file per item"), this), 1209))
    , m_tree(named(new QTreeWidget(this), 1210))
{
  hasHeader = 1;
  headerTitle = translated("Output");
  headerSubtitle = translated("Where the PDF output goes, and the items it holds.");
  auto* browseButton = named(new QPushButton(translated("Browse..."), this), 1093);
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(false);
  m_tree->setIconSize(QSize(16, 16));
  for (const QString& name : items) {
    auto* item = new QTreeWidgetItem(m_tree, {name});
    const bool checked = request.layouts.isEmpty() || request.layouts.contains(name);
    item->setData(0, kCheckRole, checked ? 1 : 0);
    item->setIcon(0, checkIcon(checked));
  }
  m_tree->viewport()->installEventFilter(this);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(translated("Output file or folder"), this), 0, 0);
  grid->addWidget(m_path, 1, 0);
  grid->addWidget(browseButton, 1, 1);
  grid->addWidget(m_merge, 2, 0);
  grid->addWidget(m_separate, 3, 0);
  grid->addWidget(m_markups, 4, 0);
  grid->addWidget(m_tree, 5, 0, 1, 2);
  connect(m_merge, &QRadioButton::clicked, this, [this] { setMerge(true); });
  connect(m_separate, &QRadioButton::clicked, this, [this] { setMerge(false); });
  connect(m_markups, &QCheckBox::clicked, this, [this] {
    takeFields();
    withMarkups = m_markups->isChecked() ? 1 : 0;
  });
  connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
  showFields();
}

QStringList CPdfOutputPage::checkedItems() const
{
  QStringList names;
  for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
    if (m_tree->topLevelItem(i)->data(0, kCheckRole).toInt() == 1)
      names << m_tree->topLevelItem(i)->text(0);
  return names;
}

void CPdfOutputPage::takeFields()
{
  outputPath = m_path->text().trimmed();
  withMarkups = m_markups->isChecked() ? 1 : 0;
}

void CPdfOutputPage::showFields()
{
  m_path->setText(outputPath);
  m_markups->setChecked(withMarkups != 0);
  m_merge->setChecked(mergeIntoOne != 0);
  m_separate->setChecked(mergeIntoOne == 0);
}

void CPdfOutputPage::setMerge(bool merge)
{
  takeFields();
  if (merge == (mergeIntoOne != 0)) {
    showFields();
    return;
  }
  mergeIntoOne = merge ? 1 : 0;
  if (merge) {
    outputPath += fileNamePart;
  } else {
    // The folder stays; the file name's part from its last separator is kept aside.
    const qsizetype cut = std::max(outputPath.lastIndexOf(u'/'), outputPath.lastIndexOf(u'\\'));
    if (cut >= 0) {
      fileNamePart = outputPath.mid(cut);
      outputPath.truncate(cut);
    }
  }
  showFields();
}

void CPdfOutputPage::browse()
{
  takeFields();
  const QString chosen =
      mergeIntoOne
          ? QFileDialog::getSaveFileName(this, QString(), QString(), translated("PDF (*.pdf);;All Files (*)"), nullptr)
          : QFileDialog::getExistingDirectory(this, translated("Output directories:"), outputPath);
  if (chosen.isEmpty())
    return;
  outputPath = mergeIntoOne && !chosen.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)
                   ? chosen + QStringLiteral(".pdf")
                   : chosen;
  showFields();
}

bool CPdfOutputPage::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<QMouseEvent*>(event);
    QTreeWidgetItem* item = m_tree->itemAt(press->position().toPoint());
    if (press->button() == Qt::LeftButton && item) {
      // The icon sits at the start of the item's row, before its label.
      const QRect row = m_tree->visualItemRect(item);
      const int iconEnd = row.left() + m_tree->iconSize().width() + 6;
      const int check = item->data(0, kCheckRole).toInt();
      if (press->position().x() < iconEnd && (check == 0 || check == 1)) {
        item->setData(0, kCheckRole, 1 - check);
        item->setIcon(0, checkIcon(check == 0));
      }
    }
  }
  return CPdfWizardPage::eventFilter(watched, event);
}

bool CPdfOutputPage::onKillActive()
{
  takeFields();
  if (outputPath.isEmpty()) {
    showMessageBox(translated("Please choose where the PDF output goes."));
    return false;
  }
  if (checkedItems().isEmpty()) {
    showMessageBox(translated("Please choose at least one item."));
    return false;
  }
  return true;
}

CPdfPageSettingsPage::CPdfPageSettingsPage(const PdfOutputRequest& request, QWidget* parent)
    : CPdfWizardPage(kPageId, parent)
    , m_paper(named(new QComboBox(this), 1201))
    , m_landscape(named(new QRadioButton(translated("Landscape"), this), 1202))
    , m_portrait(named(new QRadioButton(translated("Portrait"), this), 1203))
    , m_colours(named(new QComboBox(this), 1206))
    , m_resolution(named(new QLineEdit(this), 1207))
{
  hasHeader = 1;
  headerTitle = translated("Page settings");
  headerSubtitle = translated("The paper and its orientation,\nthe colours and the resolution of the pages.");
  for (const Paper& paper : kPapers)
    m_paper->addItem(QString::fromLatin1(paper.name));
  const auto chosen = std::find_if(std::begin(kPapers), std::end(kPapers),
                                   [&](const Paper& paper) { return paper.id == request.paper; });
  m_paper->setCurrentIndex(chosen == std::end(kPapers) ? 0 : int(chosen - std::begin(kPapers)));
  (request.landscape ? m_landscape : m_portrait)->setChecked(true);
  m_colours->addItems({translated("256 colours"), translated("Black and white")});
  m_colours->setCurrentIndex(request.blackAndWhite ? 1 : 0);
  m_resolution->setText(QString::number(request.dotsPerInch));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(translated("Paper size"), this), 0, 0);
  grid->addWidget(m_paper, 0, 1);
  grid->addWidget(m_landscape, 1, 0);
  grid->addWidget(m_portrait, 1, 1);
  grid->addWidget(new QLabel(translated("Colours"), this), 2, 0);
  grid->addWidget(m_colours, 2, 1);
  grid->addWidget(new QLabel(translated("Resolution (dots per inch)"), this), 3, 0);
  grid->addWidget(m_resolution, 3, 1);
}

bool CPdfPageSettingsPage::takeFields(PdfOutputRequest& request) const
{
  bool whole = false;
  const int dotsPerInch = m_resolution->text().trimmed().toInt(&whole);
  if (!whole || dotsPerInch < 72 || dotsPerInch > 2400)
    return false;
  request.paper = kPapers[std::clamp(m_paper->currentIndex(), 0, int(std::size(kPapers)) - 1)].id;
  request.landscape = m_landscape->isChecked() ? 1 : 0;
  request.blackAndWhite = m_colours->currentIndex() == 1 ? 1 : 0;
  request.dotsPerInch = dotsPerInch;
  return true;
}

bool CPdfPageSettingsPage::onKillActive()
{
  PdfOutputRequest probe;
  if (takeFields(probe))
    return true;
  showMessageBox(translated("Please enter a resolution of 72 to 2400 dots per inch."));
  return false;
}

CPdfWizardDlg::CPdfWizardDlg(const PdfOutputRequest& asked, const QStringList& items, QWidget* parent)
    : QDialog(parent)
    , request(asked)
    , m_output(new CPdfOutputPage(asked, items, this))
    , m_settings(new CPdfPageSettingsPage(asked, this))
    , m_pageArea(named(new QWidget(this), 1221))
    , m_back(named(new QPushButton(translated("< Back"), this), kBackId))
    , m_next(named(new QPushButton(translated("Next >"), this), kNextId))
    , m_finish(named(new QPushButton(translated("Finish"), this), kFinishId))
{
  setObjectName(QString::number(kDialogId));
  setWindowTitle(translated("PDF output"));
  auto* cancel = named(new QPushButton(translated("Cancel"), this), 2);
  auto* area = new QVBoxLayout(m_pageArea);
  area->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* button : {m_back, m_next, m_finish, cancel})
    buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pageArea, 1);
  layout->addLayout(buttons);
  m_pages = {m_output, m_settings};
  int bandWidth = 0;
  for (CPdfWizardPage* page : m_pages) {
    page->setParent(m_pageArea);
    area->addWidget(page);
    page->hide();
    if (page->hasHeader)
      bandWidth = std::max(bandWidth, headerBandWidth(*page));
  }
  m_pageArea->setMinimumWidth(bandWidth);
  connect(m_back, &QPushButton::clicked, this, [this] { back(); });
  connect(m_next, &QPushButton::clicked, this, [this] { next(); });
  connect(m_finish, &QPushButton::clicked, this, [this] { finish(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  activatePage(m_pages.front());
  m_back->setEnabled(false);
  m_finish->hide();
  m_finish->setEnabled(false);
}

bool CPdfWizardDlg::activatePage(CPdfWizardPage* page)
{
  if (m_active && !m_active->onKillActive())
    return false;
  if (m_active)
    m_active->hide();
  m_active = page;
  m_pageArea->layout()->setContentsMargins(0, page->hasHeader ? headerHeight + 2 : 0, 0, 0);
  page->setEnabled(true);
  page->show();
  page->onSetActive();
  // The header band is the dialog's own painting, which no page covers.
  update();
  return true;
}

CPdfWizardPage* CPdfWizardDlg::pageFor(int answer, int direction) const
{
  if (answer < 0 || !m_active)
    return nullptr;
  const auto at = std::find(m_pages.begin(), m_pages.end(), m_active);
  if (answer == 0) {
    const auto index = (at - m_pages.begin()) + direction;
    return index >= 0 && index < std::ssize(m_pages) ? m_pages[std::size_t(index)] : nullptr;
  }
  const auto named = std::find_if(m_pages.begin(), m_pages.end(),
                                  [answer](const CPdfWizardPage* page) { return page->pageResourceId() == answer; });
  return named == m_pages.end() ? nullptr : *named;
}

void CPdfWizardDlg::back()
{
  CPdfWizardPage* page = m_active ? pageFor(m_active->onWizardBack(), -1) : nullptr;
  if (!page || !activatePage(page))
    return;
  if (page == m_pages.front())
    m_back->setEnabled(false);
  m_finish->hide();
  m_finish->setEnabled(false);
  m_next->show();
  m_next->setEnabled(true);
}

void CPdfWizardDlg::next()
{
  CPdfWizardPage* page = m_active ? pageFor(m_active->onWizardNext(), 1) : nullptr;
  if (!page || !activatePage(page))
    return;
  if (page == m_pages.back()) {
    m_next->hide();
    m_next->setEnabled(false);
    m_finish->show();
    m_finish->setEnabled(true);
  }
  m_back->setEnabled(true);
}

void CPdfWizardDlg::finish()
{
  if (!m_active || !m_active->onKillActive())
    return;
  for (CPdfWizardPage* page : m_pages)
    if (!page->onWizardFinish())
      return;
  m_output->takeFields();
  request.outputPath = m_output->outputPath;
  request.mergeIntoOne = m_output->mergeIntoOne;
  request.withMarkups = m_output->withMarkups;
  request.layouts = m_output->checkedItems();
  if (!m_settings->takeFields(request))
    return;
  done(kFinishId);
}

void CPdfWizardDlg::paintEvent(QPaintEvent* event)
{
  QDialog::paintEvent(event);
  QPainter painter(this);
  const QRect area = m_pageArea->geometry();
  drawEtchedLine(painter, area.left(), area.right(), area.bottom() + 1);
  if (m_active && m_active->hasHeader)
    drawHeader(painter, QRect(area.left(), area.top(), area.width(), headerHeight), *m_active);
}
