#include "viewer/browser/CThumbnailSizeDlg.h"

#include "viewer/CQuovelApp.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include <cmath>

namespace {

// What a title bar takes beside its text: the window's icon and its buttons.
constexpr int kTitleBarRoom = 160;

// The whole pixels of the text, or 0 when it is no number or out of range.
int pixelsOf(const QString& text)
{
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < CThumbnailSizeDlg::kMinimumSize ||
      value >= CThumbnailSizeDlg::kMaximumSize + 1)
    return 0;
  return int(value);
}

} // namespace

CThumbnailSizeDlg::CThumbnailSizeDlg(QSize size, QWidget* parent)
    : QDialog(parent)
    , m_width(new QLineEdit(QString::number(size.width()), this))
    , m_height(new QLineEdit(QString::number(size.height()), this))
    , m_size(size)
{
  setWindowTitle(QStringLiteral("Thumbnail size"));
  // Wide enough that the window manager shows the title whole beside its buttons.
  setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + kTitleBarRoom);
  m_width->setObjectName(QString::number(kWidthId));
  m_height->setObjectName(QString::number(kHeightId));
  auto* layout = new QFormLayout(this);
  layout->addRow(QStringLiteral("Width:"), m_width);
  layout->addRow(QStringLiteral("Height:"), m_height);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QSize CThumbnailSizeDlg::sizeOf(const QString& width, const QString& height)
{
  const int w = pixelsOf(width);
  const int h = pixelsOf(height);
  return w > 0 && h > 0 ? QSize(w, h) : QSize();
}

void CThumbnailSizeDlg::accept()
{
  const QSize typed = sizeOf(m_width->text(), m_height->text());
  if (typed.isEmpty()) {
    showMessageBox(QStringLiteral("The thumbnail size is invalid: give a width and a height of %1 to %2 pixels.")
                       .arg(kMinimumSize)
                       .arg(kMaximumSize));
    return;
  }
  m_size = typed;
  QDialog::accept();
}
