#include "viewer/CSortListCtrl.h"

#include "viewer/RegistrySettings.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace {

constexpr int kHeadingTextLimit = 255;

bool digitsOnly(const QString& text)
{
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The leading decimal digits without their leading zeros ("" for none or only zeros).
QStringView leadingNumber(const QString& text)
{
  qsizetype end = 0;
  while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
    ++end;
  qsizetype begin = 0;
  while (begin < end && text[begin] == u'0')
    ++begin;
  return QStringView(text).mid(begin, end - begin);
}

// Compares the leading numbers of any length, so that long digit runs cannot overflow.
int compareNumbers(const QString& first, const QString& second)
{
  const QStringView a = leadingNumber(first);
  const QStringView b = leadingNumber(second);
  if (a.size() != b.size())
    return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// "dd/mm/yyyy": ten characters, digits but for the slashes at 2 and 5.
bool isDate(const QString& text)
{
  if (text.size() != 10)
    return false;
  for (int i = 0; i < 10; ++i) {
    const bool slash = i == 2 || i == 5;
    if (slash ? text[i] != u'/' : !(text[i] >= u'0' && text[i] <= u'9'))
      return false;
  }
  return true;
}

// The number at the positions, reading digits until the first other character.
int dateField(const QString& text, int from, int length)
{
  int value = 0;
  for (int i = from; i < from + length && i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = value * 10 + (text[i].unicode() - u'0');
  return value;
}

int compareDates(const QString& first, const QString& second)
{
  // Year, month, day.
  static constexpr struct
  {
    int from;
    int length;
  } kFields[] = {{6, 4}, {3, 2}, {0, 2}};
  for (const auto& field : kFields) {
    const int a = dateField(first, field.from, field.length);
    const int b = dateField(second, field.from, field.length);
    if (a != b)
      return a < b ? -1 : 1;
  }
  return 0;
}

} // namespace

CSortHeaderCtrl::CSortHeaderCtrl(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
  setSectionsClickable(true);
  setHighlightSections(false);
  setStretchLastSection(false);
}

void CSortHeaderCtrl::setSortArrow(int column, bool ascending)
{
  m_sortColumn = column;
  m_sortAscending = ascending;
  viewport()->update();
}

QByteArray CSortHeaderCtrl::columnState() const
{
  QByteArray bytes;
  const auto append = [&bytes](qint32 value) {
    const qint32 little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
  };
  append(count());
  for (int column = 0; column < count(); ++column)
    append(sectionSize(column));
  return bytes;
}

bool CSortHeaderCtrl::restoreColumnState(const QByteArray& bytes)
{
  const auto valueAt = [&bytes](qsizetype index) { return qFromLittleEndian<qint32>(bytes.constData() + 4 * index); };
  if (bytes.size() < 4 || valueAt(0) != count() || bytes.size() != 4 * (qsizetype(count()) + 1))
    return false;
  for (int column = 0; column < count(); ++column)
    resizeSection(column, std::max(0, valueAt(column + 1)));
  viewport()->update();
  return true;
}

void CSortHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
  if (logicalIndex != m_sortColumn) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  painter->save();
  painter->setClipRect(rect);
  painter->fillRect(rect, palette().button());

  const int c = rect.height() / 4;
  QRect textRect = rect;
  QStyleOptionHeader option;
  initStyleOptionForIndex(&option, logicalIndex);
  if (option.state & QStyle::State_Sunken)
    textRect.translate(1, 2);
  textRect.setRight(textRect.right() - 3 * c);
  textRect.adjust(c, 0, -c, 0);
  if (textRect.width() > 0) {
    const QString text = model()->headerData(logicalIndex, orientation()).toString().left(kHeadingTextLimit);
    const Qt::Alignment horizontal =
        Qt::Alignment(model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole).toInt()) &
        Qt::AlignHorizontal_Mask;
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(textRect, int((horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignVCenter),
                      fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
  }

  // Raised arrow: a light and a dark edge; r and b are one past the section, as the
  // heading's item rectangle has them, and heights count from the section's top.
  const int r = rect.right() + 1;
  const int b = rect.height();
  const QPen light(palette().color(QPalette::Light), 1);
  const QPen dark(palette().color(QPalette::Dark), 1);
  const auto line = [&](const QPen& pen, std::initializer_list<QPoint> points) {
    painter->setPen(pen);
    const QPoint* previous = nullptr;
    for (const QPoint& point : points) {
      if (previous)
        painter->drawLine(*previous + QPoint(0, rect.top()), point + QPoint(0, rect.top()));
      previous = &point;
    }
  };
  if (m_sortAscending) {
    line(light, {{r - 2 * c, c}, {r - c, b - c - 1}, {r - 3 * c - 2, b - c - 1}});
    line(dark, {{r - 3 * c - 1, b - c - 1}, {r - 2 * c, c - 1}});
  } else {
    line(light, {{r - c - 1, c}, {r - 2 * c - 1, b - c}});
    line(dark, {{r - 2 * c - 2, b - c}, {r - 3 * c - 1, c}, {r - c - 1, c}});
  }
  painter->restore();
}

void CSortHeaderCtrl::mousePressEvent(QMouseEvent* event)
{
  m_stateAtPress = columnState();
  QHeaderView::mousePressEvent(event);
}

void CSortHeaderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
  QHeaderView::mouseReleaseEvent(event);
  if (m_widthsChanged && columnState() != m_stateAtPress)
    m_widthsChanged();
}

// A row with the copies of its cell texts, which sorting compares, and its image index.
class CSortListCtrl::Row : public QTreeWidgetItem
{
public:
  QStringList texts;
  int image = -1;
};

CSortListCtrl::CSortListCtrl(int controlId, QWidget* parent)
    : QTreeWidget(parent)
    , m_controlId(controlId)
    , m_header(new CSortHeaderCtrl(this))
{
  setObjectName(QString::number(controlId));
  setHeader(m_header);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  // The rows are sorted by the heading's clicks alone; the view's own sorting is off, and
  // switching it off made the headings unclickable.
  setSortingEnabled(false);
  m_header->setSectionsClickable(true);
  setColumnCount(0);
  connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) { sortByHeading(column); });
  m_header->setWidthsChangedHandler([this] { saveState(); });
}

bool CSortListCtrl::setHeadings(const QString& headings)
{
  for (const QString& pair : headings.split(u';', Qt::SkipEmptyParts)) {
    const qsizetype comma = pair.indexOf(u',');
    if (comma < 0)
      break;
    bool isNumber = false;
    const int width = pair.mid(comma + 1).trimmed().toInt(&isNumber);
    if (!isNumber || width < 0)
      return false;
    setColumnCount(m_columnCount + 1);
    headerItem()->setText(m_columnCount, pair.left(comma));
    headerItem()->setTextAlignment(m_columnCount, Qt::AlignLeft | Qt::AlignVCenter);
    m_header->resizeSection(m_columnCount, width);
    ++m_columnCount;
  }
  return true;
}

int CSortListCtrl::addItem(int image, const QStringList& texts)
{
  auto* row = new Row;
  row->texts = texts.mid(0, m_columnCount);
  while (row->texts.size() < m_columnCount)
    row->texts.append(QString());
  for (int column = 0; column < m_columnCount; ++column)
    row->setText(column, row->texts[column]);
  addTopLevelItem(row);
  const int index = topLevelItemCount() - 1;
  setItemImage(index, image);
  return index;
}

CSortListCtrl::Row* CSortListCtrl::rowAt(int row) const
{
  return row >= 0 && row < topLevelItemCount() ? static_cast<Row*>(topLevelItem(row)) : nullptr;
}

bool CSortListCtrl::setItemText(int row, int column, const QString& text)
{
  Row* item = rowAt(row);
  if (!item || column < 0 || column >= m_columnCount)
    return false;
  item->setText(column, text);
  item->texts[column] = text;
  return true;
}

QString CSortListCtrl::itemText(int row, int column) const
{
  const Row* item = rowAt(row);
  return item && column >= 0 && column < m_columnCount ? item->texts[column] : QString();
}

bool CSortListCtrl::setItemImage(int row, int image)
{
  Row* item = rowAt(row);
  if (!item)
    return false;
  item->image = image;
  item->setIcon(0, image >= 0 && image < m_images.size() ? m_images[image] : QIcon());
  return true;
}

int CSortListCtrl::itemImage(int row) const
{
  const Row* item = rowAt(row);
  return item ? item->image : -1;
}

void CSortListCtrl::deleteItem(int row)
{
  delete rowAt(row);
}

int CSortListCtrl::firstSelectedRow() const
{
  for (int row = 0; row < topLevelItemCount(); ++row) {
    if (topLevelItem(row)->isSelected())
      return row;
  }
  return -1;
}

int CSortListCtrl::compareTexts(const QString& first, const QString& second)
{
  if (digitsOnly(first))
    return compareNumbers(first, second);
  if (!isDate(first)) {
    const int order = QString::localeAwareCompare(first, second);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
  }
  return compareDates(first, second);
}

void CSortListCtrl::sortByHeading(int column)
{
  if (column < 0 || column >= m_columnCount)
    return;
  const bool ascending = column != m_sortColumn || !m_sortAscending;
  m_sortColumn = column;
  m_sortAscending = ascending;
  m_header->setSortArrow(column, ascending);

  std::vector<Row*> rows;
  rows.reserve(topLevelItemCount());
  while (topLevelItemCount() > 0)
    rows.push_back(static_cast<Row*>(takeTopLevelItem(0)));
  std::stable_sort(rows.begin(), rows.end(), [column, ascending](const Row* a, const Row* b) {
    return ascending ? compareTexts(a->texts[column], b->texts[column]) < 0
                     : compareTexts(b->texts[column], a->texts[column]) < 0;
  });
  for (Row* row : rows)
    addTopLevelItem(row);
}

void CSortListCtrl::loadState()
{
  const QByteArray bytes = loadListColumnState(m_controlId);
  if (!bytes.isEmpty())
    m_header->restoreColumnState(bytes);
}

void CSortListCtrl::saveState() const
{
  saveListColumnState(m_controlId, m_header->columnState());
}
