#pragma once
#include <QDialog>
#include <QSize>

class QLineEdit;

// The dialog of the browser's thumbnail size: a width and a height in pixels, typed as
// numbers whose fractions are dropped. OK refuses a size outside 16 to 1024 pixels, the
// range the settings file keeps, with a message (showMessageBox), and the dialog stays open.
class CThumbnailSizeDlg : public QDialog
{
public:
  static constexpr int kWidthId = 1083;
  static constexpr int kHeightId = 1084;
  static constexpr int kMinimumSize = 16;
  static constexpr int kMaximumSize = 1024;

  CThumbnailSizeDlg(QSize size, QWidget* parent = nullptr);

  // The size typed, valid after OK.
  QSize size() const { return m_size; }
  // The size the two texts give, or an empty size when either is no number or out of range.
  static QSize sizeOf(const QString& width, const QString& height);

  QLineEdit* widthEdit() const { return m_width; }
  QLineEdit* heightEdit() const { return m_height; }
  void accept() override;

private:
  QLineEdit* m_width;
  QLineEdit* m_height;
  QSize m_size;
};
