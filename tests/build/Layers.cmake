# The layer of every library of ours, from the bottom up. A file of a library may include
# headers of its own layer and the layers below only, never of the other program; the Qt-free
# layers include no Qt header.
#   platform      our layer over the system, Qt-free
#   platform_qt   the platform's parts built on Qt (the windows' helpers, the command line, the
#                 production store)
#   domain        the programs' own work, Qt-free
#   front         the commands without a window, and what they share with the windows
#   window        the windows
#   tool          the stand-in ECU and the message files' generator, which may use the programs'
#                 domain code
set(DRAVINA_LAYERS
    platform=platform
    platform_files=platform
    platform_serial=platform
    platform_qt_text=platform_qt
    platform_qt_formats=platform_qt
    platform_digest=platform_qt
    platform_cli=platform_qt
    platform_production=platform_qt
    platform_ui=platform_qt
    platform_ui_serial=platform_qt
    platform_ui_production=platform_qt
    console_config=domain
    console_messages=domain
    console_link=domain
    console_live=domain
    console_trend=domain
    console_calibration=domain
    console_workshop=domain
    console_shell_core=domain
    console_shell_start=domain
    console_shell_session=domain
    console_eol_fields=front
    console_report=front
    console_headless=front
    console_headless_report=front
    console_shell_options=front
    console_display=window
    console_link_ui=window
    console_calibration_ui=window
    console_workshop_ui=window
    console_shell_window=window
    flasher_image=domain
    flasher_kernels=domain
    flasher_download=domain
    flasher_summary=domain
    flasher_last_folder=domain
    flasher_check=front
    flasher_record=front
    flasher_headless=front
    flasher_options=front
    flasher_window=window
    ecusim_lib=tool
    ecusim_device=tool
    ecusim_flash=tool
    message_catalog=tool)
