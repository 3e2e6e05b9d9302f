#pragma once
#include "viewer/ImageOutput.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The image output settings: file and format (changing the format changes the file's
// extension), colours (white and black selects a white background), background, size in
// pixels, area (extents, a picked window or the current display; Select area closes the
// dialog as OK does, with its flag set) and markups. OK refuses an empty file name and a
// size that is no whole number above 0.
class CImageOutputDlg : public QDialog
{
public:
  static constexpr int kDialogId = 213;

  explicit CImageOutputDlg(const ImageOutputRequest& request, QWidget* parent = nullptr);

  ImageOutputRequest request;
  int pickAreaRequested = 0;
  // The picked window's corners: from x, from y, to x, to y, in drawing units.
  std::array<double, 4> window{};

  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void browse();

  QComboBox* m_colours;
  QComboBox* m_format;
  QComboBox* m_background;
  QLineEdit* m_file;
  QCheckBox* m_markups;
  // Hidden: only a request that asks for it mails the image.
  QCheckBox* m_mail;
  std::array<QRadioButton*, 3> m_areas;
  QPushButton* m_pickArea;
  QLineEdit* m_width;
  QLineEdit* m_height;
  std::array<QLineEdit*, 4> m_corners;
};
