#include "QvTestSupport.h"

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

// Runs the program "quovel" built beside the tests with the arguments. Where the
// environment names LD_TRACE_LOADED_OBJECTS the loader lists the libraries it maps
// instead of running the program.
ProgramRun runQuovel(const QStringList& arguments, const QString& environment = QString())
{
  QProcess program;
  QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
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

  const ProgramRun missing = runQuovel({QStringLiteral("--report"), drawing + QStringLiteral(".missing")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.errors.startsWith(QStringLiteral("Quovel: cannot open "))) << missing.errors.toStdString();
}

}
