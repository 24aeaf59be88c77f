#pragma once

#include <QString>
#include <optional>
#include <variant>
#include <vector>

// An argument or property value of a late-bound automation call, with its automation type: a
// Boolean, a 16-bit or 32-bit integer, or a text.
using AutomationValue = std::variant<bool, qint16, qint32, QString>;

// An automation object of an outside program, driven by the names of its properties and methods.
// Every operation reports whether the object carried it out.
class MapObject {
public:
    virtual ~MapObject() = default;
    virtual bool setProperty(const QString& name, const AutomationValue& value) = 0;
    virtual bool call(const QString& method, const std::vector<AutomationValue>& arguments) = 0;
    virtual std::optional<AutomationValue> property(const QString& name) = 0;
};
