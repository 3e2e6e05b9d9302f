#pragma once
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

// Reading back the PDF files the tests write: the page content streams inflated, the
// page count through pdfinfo and the page as pixels through pdftoppm.

inline std::string pdfFileBytes(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Every stream of the file, inflated where it is compressed, one after another.
inline std::string pdfStreams(const std::string& path)
{
  const std::string bytes = pdfFileBytes(path);
  std::string out;
  for (std::size_t at = bytes.find("stream"); at != std::string::npos; at = bytes.find("stream", at)) {
    std::size_t begin = at + 6;
    if (at >= 3 && bytes.compare(at - 3, 3, "end") == 0) {
      at = begin;
      continue;
    }
    begin += bytes.compare(begin, 2, "\r\n") == 0 ? 2 : 1;
    const std::size_t end = bytes.find("endstream", begin);
    if (end == std::string::npos)
      break;
    const std::string_view raw(bytes.data() + begin, end - begin);
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = uInt(raw.size());
    std::string inflated;
    char buffer[65536];
    int result = Z_OK;
    while (result == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof(buffer);
      result = inflate(&z, Z_NO_FLUSH);
      inflated.append(buffer, sizeof(buffer) - z.avail_out);
    }
    inflateEnd(&z);
    out += result == Z_STREAM_END ? inflated : std::string(raw);
    out += '\n';
    at = end + 9;
  }
  return out;
}

// How often the operator stands as a whole word in the content.
inline int pdfOperatorCount(const std::string& content, std::string_view op)
{
  int count = 0;
  auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  for (std::size_t at = content.find(op); at != std::string::npos; at = content.find(op, at + 1))
    if ((at == 0 || blank(content[at - 1])) && (at + op.size() == content.size() || blank(content[at + op.size()])))
      ++count;
  return count;
}

// The "Pages:" line of pdfinfo, -1 when it cannot be read.
inline int pdfPageCount(const std::string& path)
{
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {QString::fromStdString(path)});
  if (!info.waitForFinished(60000))
    return -1;
  for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n'))
    if (line.startsWith(QStringLiteral("Pages:")))
      return line.mid(6).trimmed().toInt();
  return -1;
}

// The first page rendered at the resolution without smoothing, so colours stay as drawn.
inline QImage pdfPageImage(const std::string& path, int dotsPerInch)
{
  const QString prefix = QString::fromStdString(path) + QStringLiteral("-page");
  QProcess render;
  render.start(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QString::number(dotsPerInch), QStringLiteral("-f"), QStringLiteral("1"),
                QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), QStringLiteral("-aa"),
                QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-png"),
                QString::fromStdString(path), prefix});
  if (!render.waitForFinished(120000))
    return QImage();
  // A page at 600 dpi is larger than the reader takes by default.
  QImageReader::setAllocationLimit(1024);
  return QImageReader(prefix + QStringLiteral(".png")).read().convertToFormat(QImage::Format_RGB32);
}
