; The Windows installer of Kesto-Player, built by scripts/windows.sh:
;   makensis -DVERSION=X.Y.Z -DSOURCE=PACKAGE_FOLDER -DFILES=FILES.nsh
;            -DICON=kesto-player.ico -DOUTFILE=SETUP.exe installer.nsi
; SOURCE is the laid-out package folder (the zip's); FILES.nsh names each of
; its files and folders (KESTO_FILES, KESTO_DELETE_FILES, KESTO_FOLDERS), so
; that the uninstaller takes away exactly what was installed and nothing the
; user put beside it.
;
; For the current user by default, without administrator rights, into
; %LOCALAPPDATA%\Programs\Kesto-Player; with /ALLUSERS, run as an
; administrator, for everyone into Program Files. /S installs silently,
; /D=FOLDER (last, unquoted) chooses the folder. The uninstaller leaves the
; user's settings, cache, bookmarks and snapshots.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include "${FILES}"

!define APP "Kesto-Player"
!define EXE "kesto-player.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
!define PROGID "Kesto-Player.Recording"
!define APPLICATION_KEY "Software\Classes\Applications\${EXE}"

Name "${APP}"
OutFile "${OUTFILE}"
; Set in .onInit, which knows for whom it installs; /D= overrides it.
InstallDir ""
BrandingText "${APP} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP} ${VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "Kesto-Player developers"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) Kesto-Player developers. GNU GPL, version 2 or later."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"

!insertmacro MUI_PAGE_LICENSE "${SOURCE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the default; the pages speak the system's language when it is
; one of these.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString FileTypeName ${LANG_ENGLISH} "Kesto-Player recording"
LangString FileTypeName ${LANG_SIMPCHINESE} "Kesto 录像"
LangString NeedsAdministrator ${LANG_ENGLISH} "Installing for all users (/ALLUSERS) needs administrator rights. Start the installer as an administrator, or without /ALLUSERS to install for yourself."
LangString NeedsAdministrator ${LANG_SIMPCHINESE} "为所有用户安装（/ALLUSERS）需要管理员权限。请以管理员身份运行安装程序，或去掉 /ALLUSERS 只为自己安装。"

Var AllUsers

; Fails unless the process runs with administrator rights.
!macro RequireAdministrator
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_OK|MB_ICONSTOP "$(NeedsAdministrator)" /SD IDOK
    SetErrorLevel 740  ; ERROR_ELEVATION_REQUIRED
    Quit
  ${EndIf}
!macroend

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ALLUSERS" $1
  ${IfNot} ${Errors}
    !insertmacro RequireAdministrator
    StrCpy $AllUsers 1
    SetShellVarContext all
    ${If} $INSTDIR == ""
      StrCpy $INSTDIR "$PROGRAMFILES64\${APP}"
    ${EndIf}
  ${Else}
    StrCpy $AllUsers 0
    SetShellVarContext current
    ${If} $INSTDIR == ""
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${APP}"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Kesto-Player"
  SetOutPath "$INSTDIR"
  !insertmacro KESTO_FILES
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  SetOutPath "$INSTDIR"

  ; The shortcut starts the program in its own folder, which keeps
  ; snapshots out of it: they go to the user's Pictures.
  CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

  ; SHCTX is HKEY_CURRENT_USER, or HKEY_LOCAL_MACHINE for all users.
  ; The file type a recording's files may be opened as, with the program's
  ; icon; offered for ".tag" and ".cfg" (index.cfg) beside whatever owns
  ; them, whose defaults stay untouched.
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "$(FileTypeName)"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\${EXE},0"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
  WriteRegStr SHCTX "Software\Classes\.tag\OpenWithProgids" "${PROGID}" ""
  WriteRegStr SHCTX "Software\Classes\.cfg\OpenWithProgids" "${PROGID}" ""
  ; The program in "Open with" lists.
  WriteRegStr SHCTX "${APPLICATION_KEY}" "FriendlyAppName" "${APP}"
  WriteRegStr SHCTX "${APPLICATION_KEY}\DefaultIcon" "" "$INSTDIR\${EXE},0"
  WriteRegStr SHCTX "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
  WriteRegStr SHCTX "${APPLICATION_KEY}\SupportedTypes" ".tag" ""
  WriteRegStr SHCTX "${APPLICATION_KEY}\SupportedTypes" ".cfg" ""

  ; The entry in "Apps & features".
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Kesto-Player developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1

  ; Explorer shows the new file type and icons without a new login.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

; The uninstaller serves everyone when the all-users entry names its folder.
Function un.onInit
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    !insertmacro RequireAdministrator
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

; Deletes KEY when nothing is left in it: no value (the default one
; included) and no subkey, so that what another program keeps there stays.
!macro DeleteKeyIfBare KEY
  ; A missing key, or one without values, names no first value; the
  ; default value, nameless, is looked for apart.
  EnumRegValue $0 SHCTX "${KEY}" 0
  ${If} $0 == ""
    ClearErrors
    ReadRegStr $1 SHCTX "${KEY}" ""
    ${If} ${Errors}
      EnumRegKey $1 SHCTX "${KEY}" 0
      ${If} $1 == ""
        DeleteRegKey SHCTX "${KEY}"
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

Section "Uninstall"
  Delete "$SMPROGRAMS\${APP}.lnk"

  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  DeleteRegKey SHCTX "${APPLICATION_KEY}"
  DeleteRegValue SHCTX "Software\Classes\.tag\OpenWithProgids" "${PROGID}"
  DeleteRegValue SHCTX "Software\Classes\.cfg\OpenWithProgids" "${PROGID}"
  !insertmacro DeleteKeyIfBare "Software\Classes\.tag\OpenWithProgids"
  !insertmacro DeleteKeyIfBare "Software\Classes\.tag"
  !insertmacro DeleteKeyIfBare "Software\Classes\.cfg\OpenWithProgids"
  !insertmacro DeleteKeyIfBare "Software\Classes\.cfg"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  ; The installed files by name, the folders only once empty: whatever the
  ; user put there stays.
  !insertmacro KESTO_DELETE_FILES
  Delete "$INSTDIR\Uninstall.exe"
  !insertmacro KESTO_FOLDERS
  RMDir "$INSTDIR"

  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
