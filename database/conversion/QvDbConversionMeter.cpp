#include "database/conversion/QvDbConversionMeter.h"

#include "database/drawing/QvDbDatabaseImpl.h"

#include <algorithm>

namespace {

constexpr double kPassShare = 0.66;

std::int32_t idCount(QvDbDatabaseImpl* database)
{
  return std::int32_t(database->handleTree().stubCount());
}

QvDbHostAppServices* hostOf(const QvDbDatabaseImpl* database)
{
  return database ? database->hostServices() : nullptr;
}

} // namespace

void QvDbConversionMeter::start(const QvString&)
{
  QvDbHostAppServices* host = hostOf(m_database);
  m_hostMeter = host ? host->acquireProgressMeter() : nullptr;
  if (m_hostMeter) {
    m_currentShare = m_firstShare;
    m_stepsShown = 0;
    m_processed = 0;
    m_passStart = 0;
    m_remaining = m_totalSteps - m_firstShare;
    m_expected = idCount(m_database);
    m_hostMeter->setLimit(m_totalSteps);
    m_hostMeter->start(u"Database conversion : ");
  }
  m_running = true;
}

void QvDbConversionMeter::stop()
{
  if (QvDbHostAppServices* host = hostOf(m_database); host && m_hostMeter) {
    m_hostMeter->stop();
    host->returnProgressMeter(m_hostMeter);
  }
  m_hostMeter = nullptr;
  m_running = false;
}

void QvDbConversionMeter::step()
{
  if (!m_hostMeter)
    return;
  ++m_processed;
  const std::int32_t span = m_expected - m_passStart;
  const auto target = std::uint8_t(double(m_processed - m_passStart) * m_currentShare / (span > 0 ? span : 1));
  for (; m_stepsShown < target; ++m_stepsShown)
    m_hostMeter->step();
  if (m_processed < m_expected)
    return;
  m_currentShare = std::int32_t(m_remaining * kPassShare);
  m_remaining -= m_currentShare;
  m_passStart = m_processed;
  m_expected = std::max(idCount(m_database), m_processed + 1);
  m_stepsShown = 0;
}
