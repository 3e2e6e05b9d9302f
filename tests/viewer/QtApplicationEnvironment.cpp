#include <gtest/gtest.h>

#include <QApplication>

namespace {

// The widgets under test need one application object for the whole program.
class QtApplicationEnvironment : public ::testing::Environment
{
public:
  void SetUp() override { m_application = new QApplication(m_argc, m_argv); }
  void TearDown() override
  {
    delete m_application;
    m_application = nullptr;
  }

private:
  int m_argc = 1;
  char m_name[16] = "qvtest_viewer";
  char* m_argv[2] = {m_name, nullptr};
  QApplication* m_application = nullptr;
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}
