#pragma once

#include <QDateTime>

namespace quarzo {

// The current date and time; tests install a clock they can set.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock : public Clock {
  public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock : public Clock {
  public:
    explicit FixedClock(QDateTime now) : m_now(std::move(now)) {}
    QDateTime now() const override { return m_now; }
    void set(QDateTime now) { m_now = std::move(now); }

  private:
    QDateTime m_now;
};

// The clock of this run (the system clock unless another is installed).
Clock& clock();
void installClock(Clock* clock);

}  // namespace quarzo
