#include "viewer/CImageOutputDlg.h"

#include "viewer/CQuovelApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

QString translated(const char* text)
{
  return QCoreApplication::translate("CImageOutputDlg", text);
}

template <class Control> Control* named(Control* control, int id)
{
  control->setObjectName(QString::number(id));
  return control;
}

const char* const kFilters[] = {"Bitmap Files (*.BMP)", "Jpeg Files (*.JPG)", "GIF Files (*.GIF)", "PNG Files (*.PNG)",
                                "Tiff Files (*.TIF)"};

} // namespace

CImageOutputDlg::CImageOutputDlg(const ImageOutputRequest& asked, QWidget* parent)
    : QDialog(parent)
    , request(asked)
    , m_colours(named(new QComboBox(this), 1088))
    , m_format(named(new QComboBox(this), 1085))
    , m_background(named(new QComboBox(this), 1089))
    , m_file(named(new QLineEdit(this), 1092))
    , m_markups(named(new QCheckBox(translated("Markups"), this), 1095))
    , m_mail(named(new QCheckBox(translated("Mail after output"), this), 1094))
    , m_pickArea(named(new QPushButton(translated("Select area"), this), 1060))
    , m_width(named(new QLineEdit(this), 1083))
    , m_height(named(new QLineEdit(this), 1084))
{
  setObjectName(QString::number(kDialogId));
  setWindowTitle(translated("Image output"));
  m_colours->addItems({translated("256 colours or true colour"), translated("White and black")});
  m_format->addItems({QStringLiteral("BMP"), QStringLiteral("JPEG"), translated("GIF (recommended)"),
                      QStringLiteral("PNG"), QStringLiteral("TIFF")});
  m_background->addItems({translated("Black"), translated("White")});
  m_areas = {named(new QRadioButton(translated("Extents"), this), 1054),
             named(new QRadioButton(translated("Window"), this), 1055),
             named(new QRadioButton(translated("Current display"), this), 1097)};
  auto* browseButton = named(new QPushButton(translated("Browse..."), this), 1093);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(translated("File"), this), 0, 0);
  grid->addWidget(m_file, 0, 1, 1, 2);
  grid->addWidget(browseButton, 0, 3);
  grid->addWidget(m_format, 1, 1);
  grid->addWidget(m_colours, 2, 1);
  grid->addWidget(m_background, 3, 1);
  grid->addWidget(new QLabel(translated("Width"), this), 4, 0);
  grid->addWidget(m_width, 4, 1);
  grid->addWidget(new QLabel(translated("Height"), this), 5, 0);
  grid->addWidget(m_height, 5, 1);
  for (std::size_t i = 0; i < 3; ++i)
    grid->addWidget(m_areas[i], 6 + int(i), 0);
  grid->addWidget(m_pickArea, 7, 1);
  for (int i = 0; i < 4; ++i) {
    m_corners[std::size_t(i)] = named(new QLineEdit(this), 1056 + i);
    m_corners[std::size_t(i)]->setReadOnly(true);
    grid->addWidget(m_corners[std::size_t(i)], 9 + i / 2, 1 + i % 2);
  }
  grid->addWidget(m_markups, 11, 0);
  grid->addWidget(m_mail, 11, 1);
  m_mail->hide();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  grid->addWidget(buttons, 12, 0, 1, 4);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
  connect(m_format, &QComboBox::activated, this, [this](int index) {
    if (m_file->text().isEmpty())
      return;
    request.format = QvImageFormat(index);
    m_file->setText(withFormatExtension(m_file->text(), request.format));
  });
  connect(m_colours, &QComboBox::activated, this, [this](int index) {
    if (index == 1)
      m_background->setCurrentIndex(1);
  });
  // The area radios in the request's numbers: 0 extents, 1 window, 2 current display.
  for (std::size_t i = 0; i < 3; ++i)
    connect(m_areas[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on)
        request.area = int(i);
      m_pickArea->setEnabled(request.area == 1);
    });
  connect(m_pickArea, &QPushButton::clicked, this, [this] {
    pickAreaRequested = 1;
    accept();
  });
}

void CImageOutputDlg::showEvent(QShowEvent* event)
{
  m_file->setText(request.path);
  m_format->setCurrentIndex(int(request.format));
  m_colours->setCurrentIndex(request.whiteAndBlack ? 1 : 0);
  m_background->setCurrentIndex(request.whiteBackground ? 1 : 0);
  m_width->setText(QString::number(request.width));
  m_height->setText(QString::number(request.height));
  m_markups->setChecked(request.withMarkups != 0);
  m_mail->setChecked(request.mailAfterOutput != 0);
  m_areas[std::size_t(std::clamp(request.area, 0, 2))]->setChecked(true);
  m_pickArea->setEnabled(request.area == 1);
  for (std::size_t i = 0; i < 4; ++i)
    m_corners[i]->setText(QString::number(window[i], 'g', 15));
  QDialog::showEvent(event);
}

void CImageOutputDlg::browse()
{
  const int format = m_format->currentIndex();
  const QString chosen = QFileDialog::getSaveFileName(
      this, QString(), withFormatExtension(QStringLiteral("x"), QvImageFormat(format)).mid(1),
      translated(kFilters[format]) + QStringLiteral(";;") + translated("All Files (*)"));
  if (!chosen.isEmpty())
    m_file->setText(chosen);
}

void CImageOutputDlg::accept()
{
  bool wide = false, high = false;
  const int width = m_width->text().trimmed().toInt(&wide);
  const int height = m_height->text().trimmed().toInt(&high);
  if (m_file->text().trimmed().isEmpty() || !wide || !high || width < 1 || height < 1) {
    showMessageBox(m_file->text().trimmed().isEmpty() ? translated("Please choose the image file.")
                                                      : translated("Please enter a size of whole pixels above 0."));
    pickAreaRequested = 0;
    return;
  }
  request.path = m_file->text().trimmed();
  request.format = QvImageFormat(m_format->currentIndex());
  request.whiteAndBlack = m_colours->currentIndex() == 1 ? 1 : 0;
  request.whiteBackground = m_background->currentIndex() == 1 ? 1 : 0;
  request.width = width;
  request.height = height;
  request.withMarkups = m_markups->isChecked() ? 1 : 0;
  request.mailAfterOutput = m_mail->isChecked() ? 1 : 0;
  QDialog::accept();
}
