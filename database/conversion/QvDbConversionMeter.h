#pragma once
#include "database/host/QvDbHostAppServices.h"

#include <cstdint>

class QvDbDatabaseImpl;

// Shows a version conversion on the host's progress meter. A conversion knows neither
// how many objects it touches nor how many passes it makes, so each pass gets a share
// of the steps still left: the first pass 66 of the 100, each later one 66 % of the rest.
// Its running mark tells objects that their database is being converted.
class QvDbConversionMeter : public QvDbHostAppProgressMeter
{
public:
  void setDatabase(QvDbDatabaseImpl* database) { m_database = database; }
  // Takes a meter of the database's host services when they hand one out; runs in any case.
  void start(const QvString& displayText = QvString()) override;
  // Gives the host meter back; stops in any case.
  void stop() override;
  // One object done; the host meter moves as far as the pass's share says.
  void step() override;
  // The host meter's limit stays 100.
  void setLimit(int) override {}
  bool isRunning() const { return m_running; }

private:
  QvDbDatabaseImpl* m_database = nullptr;
  QvDbHostAppProgressMeter* m_hostMeter = nullptr;
  std::uint8_t m_totalSteps = 100;
  std::int32_t m_firstShare = 66;
  std::int32_t m_currentShare = 66;
  std::int32_t m_stepsShown = 0;
  std::int32_t m_remaining = 34;
  std::int32_t m_processed = 0;
  std::int32_t m_expected = 0;
  std::int32_t m_passStart = 0;
  bool m_running = false;
};
