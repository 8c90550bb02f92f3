// The publisher's status on the main window's status bar: the publisher reports from its own
// thread, and the label is set on the window's.
#pragma once

#include "app/program/program_output.h"
#include "publish/mqtt_publisher.h"

class QObject;

// A status callback that shows each status as a line on the main window's status bar label.
// `settings` is read when a status comes (the broker's address), so it may be filled later;
// `context` (e.g. the application) must live on the window's thread as long as the publisher.
MqttPublisher::StatusCallback PublishStatusToMainForm(const MqttSettings& settings,
                                                      QObject* context);

// An output status callback that shows each output's status lines on a status bar label of its
// own (the publisher's is "PublishStatus", the others' "OutputStatus:<output>"). `context` as
// above, alive as long as the outputs.
OutputStatusLine OutputStatusToMainForm(QObject* context);
