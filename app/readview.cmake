# The readings window, its model and delegate, the plot windows (Qt Charts) and the alarm
# settings: a library of its own beside `app`, which the program links.
find_package(Qt6 REQUIRED COMPONENTS Widgets Charts)

add_library(app_readview
  alarm_settings_dialog.cpp
  plot_window.cpp
  readings_model.cpp
  readings_window.cpp
  elided_text_delegate.cpp
  reading_time_delegate.cpp
  sparkline_delegate.cpp
)
target_link_libraries(app_readview PUBLIC Qt6::Widgets Qt6::Charts app_settings readings_alarms readings_series)
