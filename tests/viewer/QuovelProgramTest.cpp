#include "DamagedSamples.h"
#include "DwfTestSupport.h"
#include "QvTestSupport.h"
#include "R12BlockDrawing.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

namespace {

struct ProgramRun
{
  int status = -1;
  QString output;
  QString errors;
};

// Runs the program "quovel" built beside the tests with the arguments, without a
// display: a window it started could not open. Where the environment names
// LD_TRACE_LOADED_OBJECTS the loader lists the libraries it maps instead of running the
// program.
ProgramRun runQuovel(const QStringList& arguments, const QString& environment = QString())
{
  QProcess program;
  QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
  for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    variables.remove(QString::fromLatin1(display));
  if (!environment.isEmpty())
    variables.insert(environment, QStringLiteral("1"));
  program.setProcessEnvironment(variables);
  program.start(QString::fromUtf8(programFolder()) + QStringLiteral("/quovel"), arguments);
  ProgramRun run;
  if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit)
    return run;
  run.status = program.exitCode();
  run.output = QString::fromUtf8(program.readAllStandardOutput());
  run.errors = QString::fromUtf8(program.readAllStandardError());
  return run;
}

TEST(QuovelProgramTest, TheReportLoadsNoQtLibrary)
{
  const ProgramRun libraries = runQuovel({QStringLiteral("--report")}, QStringLiteral("LD_TRACE_LOADED_OBJECTS"));
  ASSERT_EQ(libraries.status, 0);
  EXPECT_TRUE(libraries.output.contains(QStringLiteral("libc.so"))) << libraries.output.toStdString();
  EXPECT_FALSE(libraries.output.contains(QStringLiteral("libQt"))) << libraries.output.toStdString();
}

TEST(QuovelProgramTest, ReportsWhatTheToolkitReadsFromADrawing)
{
  const QString drawing = QString::fromStdString(sampleFile("example_2000.dwg").string());
  const ProgramRun report = runQuovel({QStringLiteral("--report"), drawing});
  ASSERT_EQ(report.status, 0) << report.errors.toStdString();
  for (const QString& line : {QStringLiteral("Quovel: toolkit started; "), drawing + QStringLiteral(" holds 750 objects\n"),
                              QStringLiteral("Quovel: release 23 (maintenance 15)\n"),
                              QStringLiteral("Quovel: toolkit stopped\n")})
    EXPECT_TRUE(report.output.contains(line)) << line.toStdString();
  // Only a report of no drawing makes a new one, and reports that.
  EXPECT_FALSE(report.output.contains(QStringLiteral("a new drawing"))) << report.output.toStdString();
  const ProgramRun none = runQuovel({QStringLiteral("--report")});
  ASSERT_EQ(none.status, 0) << none.errors.toStdString();
  EXPECT_TRUE(none.output.contains(QStringLiteral("Quovel: a new drawing holds 40 objects\n")))
      << none.output.toStdString();

  const ProgramRun missing = runQuovel({QStringLiteral("--report"), drawing + QStringLiteral(".missing")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.errors.startsWith(QStringLiteral("Quovel: cannot open "))) << missing.errors.toStdString();
}

// "--help" prints the usage and an unknown option prints it as an error; neither starts
// the window.
TEST(QuovelProgramTest, HelpAndUnknownOptionsPrintTheUsage)
{
  const ProgramRun help = runQuovel({QStringLiteral("--help")});
  EXPECT_EQ(help.status, 0) << help.errors.toStdString();
  EXPECT_TRUE(help.output.startsWith(QStringLiteral("Usage: quovel [drawing]\n"))) << help.output.toStdString();
  EXPECT_TRUE(help.output.contains(QStringLiteral("quovel --report [drawing]")));

  for (const QStringList& arguments :
       {QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("--report"), QStringLiteral("-x")},
        QStringList{QStringLiteral("plan.dwg"), QStringLiteral("--verbose")}}) {
    SCOPED_TRACE(arguments.join(u' ').toStdString());
    const ProgramRun unknown = runQuovel(arguments);
    EXPECT_EQ(unknown.status, 2) << unknown.errors.toStdString();
    EXPECT_TRUE(unknown.errors.startsWith(QStringLiteral("Quovel: unknown option -"))) << unknown.errors.toStdString();
    EXPECT_TRUE(unknown.errors.contains(QStringLiteral("Usage: quovel [drawing]\n")));
    EXPECT_TRUE(unknown.output.isEmpty());
  }
}

// A damaged drawing is reported recovered, as the window recovers it, with the summary of
// its audit.
TEST(QuovelProgramTest, ReportsADamagedDrawingRecovered)
{
  TempFolder folder;
  const QString drawing = QString::fromStdString(cutSampleCopy(folder, "example_2000.dwg", 90));
  const ProgramRun report = runQuovel({QStringLiteral("--report"), drawing});
  ASSERT_EQ(report.status, 0) << report.errors.toStdString();
  for (const QString& line :
       {drawing + QStringLiteral(" was damaged and has been recovered ("),
        QStringLiteral("Quovel: Audit recovered database.\n"), QStringLiteral("Quovel: release 23 (maintenance 15)\n")})
    EXPECT_TRUE(report.output.contains(line)) << line.toStdString() << "\n" << report.output.toStdString();
  EXPECT_LT(report.output.indexOf(QStringLiteral("recovered (")),
            report.output.indexOf(drawing + QStringLiteral(" holds ")));
}

// A drawing that cannot be read is reported with why, word for word: a damaged one that
// the recovery could not make anything of (the reason its recovery or its plain read
// found), one that is not there, ones of releases not read, a text that is no drawing,
// empty files.
TEST(QuovelProgramTest, ReportsWhyADrawingCannotBeRead)
{
  TempFolder folder;
  const auto cutCopy = [&](const char* sample, std::size_t size) {
    std::vector<std::uint8_t> bytes = fileBytes(sampleFile(sample));
    bytes.resize(size);
    return QString::fromStdString(folder.write(
        std::string("cut-") + sample, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  };
  const QString cut = cutCopy("example_2004.dwg", 150000);
  const QString cut2000 = cutCopy("example_2000.dwg", 3000);
  const QString missing = QString::fromStdString(folder.file("missing.dwg"));
  const QString text = QString::fromStdString(folder.write("notes.dwg", "Minutes of the meeting\n"));
  const QString newer = QString::fromStdString(sampleFile("2010/Line.dwg").string());
  const QString oldest = QString::fromStdString(sampleFile("r2.10/block.dwg").string());
  const QString emptyDwg = QString::fromStdString(folder.write("empty.dwg", ""));
  const QString emptyDxf = QString::fromStdString(folder.write("empty.dxf", ""));
  const struct
  {
    QString path;
    QString why;
  } cases[] = {
      {cut, QStringLiteral("The drawing is damaged and could not be recovered: the page map lies beyond the end of "
                           "the file (at byte 187552)")},
      {cut2000, QStringLiteral("The drawing is damaged and could not be recovered: the object map lies beyond the end "
                               "of the file (at byte 580235)")},
      {QString::fromStdString(hostileFixture("refused_no_reason_2004.dwg")),
       QStringLiteral("The drawing is damaged and could not be recovered: the file header's check value does not "
                      "match (at byte 232)")},
      {QString::fromStdString(hostileFixture("recover_erased_default_records_2004.dwg")),
       QStringLiteral("The drawing is damaged and could not be recovered: the section AcDb:AcDbObjects is damaged (at "
                      "byte 31200)")},
      {missing, QStringLiteral("File not found ") + missing},
      {newer, QStringLiteral("AC1024 (2010) drawings are not read; this program reads DWG up to AC1021 (2007)")},
      {text, QStringLiteral("The file is neither a DWG nor a DXF drawing")},
      {oldest, QStringLiteral("AC2.10 drawings are not read; this program reads DWG up to AC1021 (2007)")},
      {emptyDwg, QStringLiteral("The file is empty")},
      {emptyDxf, QStringLiteral("The file is empty")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const ProgramRun report = runQuovel({QStringLiteral("--report"), c.path});
    EXPECT_EQ(report.status, 1);
    EXPECT_TRUE(report.errors.endsWith(QStringLiteral("Quovel: cannot open ") + c.path + QStringLiteral(": ") + c.why +
                                       QStringLiteral("\n")))
        << report.errors.toStdString();
  }
}

}

// An R12 drawing whose BLOCK has no name is read: the block takes an anonymous name, the
// INSERT that named it a new empty block of that name.
TEST(QuovelProgramTest, ReportsAnR12DrawingWithANamelessBlock)
{
  TempFolder folder;
  const QString drawing = QString::fromStdString(folder.write("nameless.dxf", r12DrawingWithANamelessBlock()));
  const ProgramRun report = runQuovel({QStringLiteral("--report"), drawing});
  ASSERT_EQ(report.status, 0) << report.errors.toStdString();
  for (const QString& line : {drawing + QStringLiteral(" holds "), QStringLiteral("Quovel: release 16 (maintenance 0)\n"),
                              QStringLiteral("Quovel: 4 blocks\n")})
    EXPECT_TRUE(report.output.contains(line)) << line.toStdString() << "\n" << report.output.toStdString();
}

// A shape file named by the path of the machine that saved the drawing is looked for
// beside the drawing; one found nowhere is named, word for word, as its shapes draw
// nothing.
TEST(QuovelProgramTest, ReportsAShapeFileFoundNowhere)
{
  TempFolder folder;
  const std::vector<std::uint8_t> bytes = fileBytes(sampleFile("2000/entities-2d.dxf"));
  std::string text(bytes.begin(), bytes.end());
  const std::string stored = "  3\r\nes.shx\r\n";
  ASSERT_NE(text.find(stored), std::string::npos);
  text.replace(text.find(stored), stored.size(), "  3\r\nD:\\Drawings\\es.shx\r\n");
  const QString drawing = QString::fromStdString(folder.write("plan.dxf", text));
  const QString line = QStringLiteral("Quovel: Shape file D:\\Drawings\\es.shx not found\n");
  for (const bool beside : {false, true}) {
    SCOPED_TRACE(beside);
    if (beside)
      folder.write("es.shx", "AutoCAD-86 shapes 1.0\r\n\x1a");
    const ProgramRun report = runQuovel({QStringLiteral("--report"), drawing});
    ASSERT_EQ(report.status, 0) << report.errors.toStdString();
    EXPECT_EQ(report.output.count(line), beside ? 0 : 1) << report.output.toStdString();
  }
}

// The report reads what the window reads: a file named ".dwf" through the DWF import.
TEST(QuovelProgramTest, ReportsADwfFileThroughTheImport)
{
  TempFolder folder;
  const std::string stream = W2dStream(true).polyline({{0, 0}, {4000, 0}, {4000, 3000}}).bytes();
  const QString dwf = QString::fromStdString(folder.write("plan.DWF", stream));
  const ProgramRun report = runQuovel({QStringLiteral("--report"), dwf});
  ASSERT_EQ(report.status, 0) << report.errors.toStdString();
  EXPECT_TRUE(report.output.contains(dwf + QStringLiteral(" holds "))) << report.output.toStdString();
  EXPECT_TRUE(report.output.contains(QStringLiteral(" layouts\n"))) << report.output.toStdString();
  // The window refuses the same stream under another name, and so does the report.
  const ProgramRun w2d = runQuovel({QStringLiteral("--report"), QString::fromStdString(folder.write("plan.w2d", stream))});
  EXPECT_EQ(w2d.status, 1);
}
