#pragma once

#include <QObject>
#include <QString>
#include <memory>

class CubitBase;

// Receives every state change and every error of every state holder.
class CubitObserver {
public:
    virtual ~CubitObserver() = default;
    virtual void onChange(const CubitBase& cubit, const QString& currentState, const QString& nextState) = 0;
    virtual void onError(const CubitBase& cubit, const QString& error, const QString& stackTrace) = 0;
};

class CubitBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The state holder's type name as the log shows it.
    QString typeName() const { return QString::fromLatin1(metaObject()->className()); }
    bool isClosed() const { return m_closed; }
    // After close the holder ignores new states and errors.
    virtual void close() { m_closed = true; }

    // Reports an error to the observer (the state is unchanged).
    void addError(const QString& error, const QString& stackTrace = {});

    static void setObserver(std::shared_ptr<CubitObserver> observer);
    static CubitObserver* observer();

Q_SIGNALS:
    void stateChanged();

private:
    bool m_closed = false;
};

// A state holder over an immutable State with value equality (operator==) and a text form
// (QString toString() const). Equal states are skipped.
template <class State>
class Cubit : public CubitBase {
public:
    explicit Cubit(State initial, QObject* parent = nullptr)
        : CubitBase(parent), m_state(std::move(initial)) {}

    const State& state() const { return m_state; }

protected:
    void emit(State next) {
        if (isClosed() || next == m_state) {
            return;
        }
        if (auto* obs = observer()) {
            obs->onChange(*this, m_state.toString(), next.toString());
        }
        m_state = std::move(next);
        Q_EMIT stateChanged();
    }

private:
    State m_state;
};
