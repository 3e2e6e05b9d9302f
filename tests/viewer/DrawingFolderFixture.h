#pragma once
#include "QvTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <string>

// A folder of drawings as the browser and find text meet them: copies of samples, an
// empty "e.DWG", a "k.dxf" of 1024 bytes and a subfolder "sub" with another copy of
// sample_2000.dwg.
class DrawingFolder
{
public:
  DrawingFolder()
  {
    const struct
    {
      const char* sample;
      const char* name;
    } copies[] = {{"sample_2000.dwg", "sample_2000.dwg"},
                  {"example_2000.dwg", "example_2000.dwg"},
                  {"example_r12.dxf", "example_r12.dxf"},
                  {"2000/Line.dwg", "Line.dwg"},
                  {"sample_2000.dwg", "sub/sample_2000.dwg"}};
    for (const auto& copy : copies)
      addSample(copy.sample, copy.name);
    m_folder.write("e.DWG", "");
    m_folder.write("k.dxf", std::string(1024, ' '));
  }

  QString path() const { return QString::fromStdString(m_folder.path()); }
  QString file(const char* name) const { return QDir(path()).filePath(QString::fromUtf8(name)); }
  const TempFolder& folder() const { return m_folder; }

  // A copy of the sample under the relative name, its folders made.
  QString addSample(const char* sample, const char* name) const
  {
    const QString target = file(name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    EXPECT_TRUE(QFile::copy(QString::fromStdString(sampleFile(sample).string()), target)) << sample;
    return target;
  }

private:
  TempFolder m_folder;
};
