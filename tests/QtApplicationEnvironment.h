#pragma once
#include <gtest/gtest.h>

#include <QApplication>

#include <cstring>

// One application object for a whole test program, deleted after the last test, for the
// widgets and fonts the tests use.
class QtApplicationEnvironment : public ::testing::Environment
{
public:
  explicit QtApplicationEnvironment(const char* program) { std::strncpy(m_name, program, sizeof m_name - 1); }
  void SetUp() override { m_application = new QApplication(m_argc, m_argv); }
  void TearDown() override
  {
    delete m_application;
    m_application = nullptr;
  }

private:
  int m_argc = 1;
  char m_name[32] = {};
  char* m_argv[2] = {m_name, nullptr};
  QApplication* m_application = nullptr;
};
