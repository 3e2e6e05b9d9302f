#include "DwgCtrlTestSupport.h"
#include "WidgetTestSupport.h"

#include "platform/win32/WinGdiDevice.h"
#include "viewer/CImageOutputDlg.h"
#include "viewer/CQuovelApp.h"
#include "viewer/ImageOutput.h"
#include "viewer/markups/CPQMarkerRect.h"
#include "viewer/markups/CPQMarkerText.h"

#include <QComboBox>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

// Images of the drawing in each format at the size asked, files that cannot be written
// left as they were with the reason told, sizes that cannot be made refused.

namespace {

struct FormatCase
{
  QvImageFormat format;
  const char* extension;
  const char* readerFormat;
};
constexpr FormatCase kFormats[] = {
    {QvImageFormat::Bmp, "bmp", "bmp"},   {QvImageFormat::Jpeg, "jpg", "jpeg"}, {QvImageFormat::Png, "png", "png"},
    {QvImageFormat::Tiff, "tif", "tiff"}, {QvImageFormat::Gif, "gif", "gif"},
};

std::set<QRgb> coloursOf(const QImage& image)
{
  std::set<QRgb> colours;
  const QImage plain = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x)
      colours.insert(plain.pixel(x, y) & 0xFFFFFF);
  return colours;
}

// The box of the image's pixels of the colour; empty when there are none.
QRect colourBox(const QImage& image, QRgb colour)
{
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
        box |= QRect(x, y, 1, 1);
  return box;
}

class ImageOutputTest : public DwgCtrlTest
{
protected:
  ImageOutputTest()
  {
    place(m_control);
    EXPECT_EQ(m_control.OpenDwg(samplePath("example_2000.dwg")), 1);
  }

  ImageOutputRequest request(const std::string& name, QvImageFormat format) const
  {
    ImageOutputRequest made;
    made.path = QString::fromStdString(m_files.file(name));
    made.format = format;
    return made;
  }

  CPQDwgCtrl m_control;
  TempFolder m_files;
};

TEST_F(ImageOutputTest, EachFormatOpensAtTheSizeAsked)
{
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.extension);
    const ImageOutputRequest asked = request(std::string("plan.") + c.extension, c.format);
    ASSERT_EQ(writeDrawingImage(m_control, asked), QString());
    QImageReader reader(asked.path);
    EXPECT_EQ(reader.format(), QByteArray(c.readerFormat));
    EXPECT_EQ(reader.size(), QSize(800, 600));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull());
    // The drawing is there on its white background.
    const std::set<QRgb> colours = coloursOf(image);
    EXPECT_GT(colours.size(), 2u);
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    if (c.format == QvImageFormat::Gif)
      EXPECT_LE(colours.size(), 256u);
  }
  // White and black: two colours, the GIF's table of two.
  ImageOutputRequest mono = request("mono.gif", QvImageFormat::Gif);
  mono.whiteAndBlack = 1;
  ASSERT_EQ(writeDrawingImage(m_control, mono), QString());
  const QImage image(mono.path);
  // The global colour table's size: 2 to the power of one more than the low bits of byte 10.
  std::ifstream gif(mono.path.toStdString(), std::ios::binary);
  const std::string header((std::istreambuf_iterator<char>(gif)), std::istreambuf_iterator<char>());
  ASSERT_GT(header.size(), 10u);
  EXPECT_EQ(2 << (header[10] & 7), 2);
  EXPECT_EQ(coloursOf(image), (std::set<QRgb>{0x000000, 0xFFFFFF}));
}

TEST_F(ImageOutputTest, TheDisplayOfATurnedViewShowsTheDrawingAndTheNotesAsTheScreenDoes)
{
  ASSERT_EQ(m_control.OpenDwg(samplePath("2000/Polygon.dwg")), 1);
  // A yellow text box centred on a vertex and a cyan rectangle pointing at another (the
  // saving program's vertices).
  const POINT noted = m_control.worldToWindow(QvGePoint3d(28.9217, 8.88171, 0.0));
  auto box = std::make_unique<CPQMarkerText>();
  box->initFromWindowRect(noted.x - 40, noted.y - 12, noted.x + 40, noted.y + 12);
  box->content = "VERTEX";
  box->fillColor = 0x00FFFF;
  auto rectangle = std::make_unique<CPQMarkerRect>();
  rectangle->initFromWindowRect(20, 20, 80, 60);
  rectangle->markPoint = CPQGePoint(30.6459, 5.29844);
  rectangle->fillColor = 0xFFFF00;
  box->setLayoutName(m_control.layoutName());
  rectangle->setLayoutName(m_control.layoutName());
  m_control.markups().append(std::move(box));
  m_control.markups().append(std::move(rectangle));
  m_control.rotateViewBy(90);
  const QImage shown = m_control.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ImageOutputRequest asked = request("turned.bmp", QvImageFormat::Bmp);
  asked.width = m_control.width();
  asked.height = m_control.height();
  asked.area = 2;
  asked.withMarkups = 1;
  ASSERT_EQ(writeDrawingImage(m_control, asked), QString());
  const QImage written = QImage(asked.path).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(written.size(), shown.size());

  // Each note where the screen shows it, within the rounding of the image's fit.
  QRect notes;
  for (const QRgb fill : {qRgb(0xFF, 0xFF, 0), qRgb(0, 0xFF, 0xFF)}) {
    const QRect onScreen = colourBox(shown, fill), onImage = colourBox(written, fill);
    ASSERT_FALSE(onScreen.isEmpty());
    for (const auto& [screen, image] : {std::pair{onScreen.left(), onImage.left()},
                                        {onScreen.top(), onImage.top()},
                                        {onScreen.right(), onImage.right()},
                                        {onScreen.bottom(), onImage.bottom()}})
      EXPECT_NEAR(image, screen, 2);
    notes |= onScreen.adjusted(-3, -3, 3, 3);
  }
  // The drawing turned as on the screen: its ink there beside the notes lies on ink of
  // the image within two pixels.
  const COLORREF background = m_control.getBackgroundColor();
  const QRgb screenBackground = qRgb(GetRValue(background), GetGValue(background), GetBValue(background)) & 0xFFFFFF;
  const auto inkNear = [&written](int x, int y) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (written.valid(x + dx, y + dy) && (written.pixel(x + dx, y + dy) & 0xFFFFFF) != 0xFFFFFF)
          return true;
    return false;
  };
  int ink = 0, matched = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if ((shown.pixel(x, y) & 0xFFFFFF) != screenBackground && !notes.contains(x, y)) {
        ++ink;
        matched += inkNear(x, y) ? 1 : 0;
      }
  EXPECT_GT(ink, 200);
  EXPECT_GT(matched, ink * 95 / 100);
}

TEST_F(ImageOutputTest, AFileThatCannotBeWrittenStaysAsItWasAndTheReasonIsTold)
{
  const std::string old = "old picture";
  const std::string oldPath = m_files.write("locked/plan.png", old);
  std::filesystem::permissions(m_files.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  std::filesystem::permissions(m_files.file("locked"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                   std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  QString why;
  {
    // The superuser writes into any folder: the output runs as nobody.
    const uid_t user = ::geteuid();
    ASSERT_TRUE(user != 0 || ::seteuid(65534) == 0);
    why = writeDrawingImage(m_control, request("locked/plan.png", QvImageFormat::Png));
    ASSERT_TRUE(user != 0 || ::seteuid(0) == 0);
  }
  std::filesystem::permissions(m_files.file("locked"), std::filesystem::perms::owner_all);
  EXPECT_TRUE(why.contains(QStringLiteral("plan.png could not be written: "))) << why.toStdString();
  EXPECT_GT(why.size(), QStringLiteral("plan.png could not be written: ").size() + m_files.path().size());
  std::ifstream file(oldPath, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_files.file("locked")), {}), 1);
}

// The window the dialog proposes is the display of the drawing shown, not a window of the
// drawing before.
TEST_F(ImageOutputTest, TheWindowProposedIsTheDisplayOfTheDrawingShown)
{
  m_control.setPrintWindow(QvGePoint3d(1, 2, 0), QvGePoint3d(3, 4, 0));
  ASSERT_EQ(m_control.OpenDwg(samplePath("2004/Arc.dwg")), 1);
  const QvGePoint3d low = m_control.windowToWorld(0, 0);
  const QvGePoint3d high = m_control.windowToWorld(m_control.width(), m_control.height());
  QStringList corners;
  ModalAnswers answers([&](QDialog& dialog) {
    for (int id = 1056; id <= 1059; ++id)
      if (auto* corner = dialog.findChild<QLineEdit*>(QString::number(id)))
        corners << corner->text();
    dialog.reject();
  });
  m_control.publishImage();
  EXPECT_EQ(answers.seen.size(), 1u);
  EXPECT_EQ(corners, (QStringList{QString::number(low.x, 'g', 15), QString::number(low.y, 'g', 15),
                                  QString::number(high.x, 'g', 15), QString::number(high.y, 'g', 15)}));
}

TEST_F(ImageOutputTest, SizesThatCannotBeMadeAreRefused)
{
  const QSize sizes[] = {{0, 600}, {800, 0}, {-5, 600}, {int(kMaxBitmapSide) + 1, 1}, {int(kMaxBitmapSide), 1 << 15}};
  for (const QSize& size : sizes) {
    ImageOutputRequest asked = request("refused.png", QvImageFormat::Png);
    asked.width = size.width();
    asked.height = size.height();
    EXPECT_EQ(writeDrawingImage(m_control, asked),
              QStringLiteral("An image of %1 by %2 pixels cannot be made.").arg(size.width()).arg(size.height()));
    EXPECT_FALSE(std::filesystem::exists(m_files.file("refused.png")));
  }
}

TEST(ImageOutputNames, TheFormatGivesTheExtension)
{
  const struct
  {
    const char* path;
    QvImageFormat format;
    const char* expected;
  } cases[] = {
      {"/out/plan.bmp", QvImageFormat::Jpeg, "/out/plan.jpg"},
      {"/out/plan.tar.bmp", QvImageFormat::Tiff, "/out/plan.tar.tif"},
      {"/out.d/plan", QvImageFormat::Gif, "/out.d/plan.gif"},
      {"", QvImageFormat::Png, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(withFormatExtension(QString::fromLatin1(c.path), c.format), QString::fromLatin1(c.expected)) << c.path;
}

TEST(ImageOutputDialog, FormatColoursAndAreaDriveTheirFields)
{
  std::vector<QString> messages;
  setMessageBoxHook([&](const QString& text) { messages.push_back(text); });
  ImageOutputRequest asked;
  asked.path = QStringLiteral("/out/plan.bmp");
  asked.format = QvImageFormat::Bmp;
  asked.whiteBackground = 0;
  CImageOutputDlg dialog(asked);
  dialog.show();
  auto* format = dialog.findChild<QComboBox*>(QStringLiteral("1085"));
  auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("1092"));
  auto* colours = dialog.findChild<QComboBox*>(QStringLiteral("1088"));
  auto* background = dialog.findChild<QComboBox*>(QStringLiteral("1089"));
  auto* pick = dialog.findChild<QPushButton*>(QStringLiteral("1060"));
  format->setCurrentIndex(1);
  emit format->activated(1);
  EXPECT_EQ(file->text(), QStringLiteral("/out/plan.jpg"));
  // An empty file stays empty and keeps the format.
  file->clear();
  format->setCurrentIndex(3);
  emit format->activated(3);
  EXPECT_TRUE(file->text().isEmpty());
  EXPECT_EQ(dialog.request.format, QvImageFormat::Jpeg);
  // White and black selects the white background, which can be changed back by hand.
  EXPECT_EQ(background->currentIndex(), 0);
  colours->setCurrentIndex(1);
  emit colours->activated(1);
  EXPECT_EQ(background->currentIndex(), 1);
  background->setCurrentIndex(0);
  // Select area only for the window.
  EXPECT_FALSE(pick->isEnabled());
  dialog.findChild<QRadioButton*>(QStringLiteral("1055"))->click();
  EXPECT_TRUE(pick->isEnabled());
  dialog.findChild<QRadioButton*>(QStringLiteral("1097"))->click();
  EXPECT_FALSE(pick->isEnabled());
  EXPECT_EQ(dialog.request.area, 2);
  // OK needs a file and a size.
  dialog.accept();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  file->setText(QStringLiteral("/out/plan.png"));
  dialog.findChild<QLineEdit*>(QStringLiteral("1083"))->setText(QStringLiteral("0"));
  dialog.accept();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(messages.size(), 2u);
  dialog.findChild<QLineEdit*>(QStringLiteral("1083"))->setText(QStringLiteral("1024"));
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.request.path, QStringLiteral("/out/plan.png"));
  EXPECT_EQ(dialog.request.format, QvImageFormat::Png);
  EXPECT_EQ(dialog.request.width, 1024);
  EXPECT_EQ(dialog.request.whiteAndBlack, 1);
  EXPECT_EQ(dialog.request.whiteBackground, 0);
  setMessageBoxHook({});
}

} // namespace
