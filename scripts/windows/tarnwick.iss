; Inno Setup script of the Windows installer, TarnwickSetup-{version}.exe.
; scripts/windows/build-installer.sh compiles it under Wine; on Windows, with
; Inno Setup 6 and a folder holding the program as scripts/windows/build.sh
; makes it:
;   iscc /DAppVersion=2.6.40 /DSourceDir=C:\path\to\build-windows\src scripts\windows\tarnwick.iss
;
; Besides its standard switches (/SILENT, /SP-, /NORESTART, /DIR=...,
; /NOCLOSEAPPLICATIONS, /NORESTARTAPPLICATIONS) it takes three of its own,
; which the program passes when it updates itself:
;   /AUPHONICUPDATE=1  an in-program update: start the program again afterwards
;   /WAITPID=<id>      wait until the process with this id has ended
;   /PORTABLE=1|0      1: update a portable copy (no registration, portable.flag kept)

#ifndef AppVersion
  #define AppVersion "2.6.40"
#endif
#ifndef SourceDir
  #define SourceDir "..\..\build-windows\src"
#endif

[Setup]
; The uninstall key is HKCU\...\Uninstall\{8721AF39-...}_is1; the program reads
; its InstallLocation (src/platform/windows/installer_id.h). Keep both in step.
AppId={{8721AF39-4F6E-465D-86C4-8BAE74C704DA}
AppName=Tarnwick
AppVersion={#AppVersion}
AppVerName=Tarnwick {#AppVersion}
VersionInfoVersion={#AppVersion}.0
VersionInfoProductVersion={#AppVersion}.0
VersionInfoDescription=Tarnwick Setup
; Per-user: no administrator rights, registration under HKEY_CURRENT_USER.
PrivilegesRequired=lowest
DefaultDirName={localappdata}\Programs\Tarnwick
DefaultGroupName=Tarnwick
DisableProgramGroupPage=yes
OutputBaseFilename=TarnwickSetup-{#AppVersion}
Compression=lzma2
SolidCompression=yes
WizardStyle=modern
; 64-bit Windows, also where x64 code runs emulated (Windows 11 on Arm).
ArchitecturesAllowed=x64compatible
ArchitecturesInstallIn64BitMode=x64compatible
UninstallDisplayIcon={app}\Tarnwick.exe
; A portable copy is not registered and gets no uninstaller.
Uninstallable=not IsPortable
CreateUninstallRegKey=not IsPortable
CloseApplications=no

[Languages]
Name: "english"; MessagesFile: "compiler:Default.isl"

[Files]
Source: "{#SourceDir}\Tarnwick.exe"; DestDir: "{app}"; Flags: ignoreversion
; The command-line program, for terminals and scripts; started by its full
; path or from the application folder (nothing is added to PATH).
Source: "{#SourceDir}\tarnwick-cli.exe"; DestDir: "{app}"; Flags: ignoreversion
Source: "{#SourceDir}\UserGuide.html"; DestDir: "{app}"; Flags: ignoreversion
; NVDA's controller client, when the build folder has one: the program speaks
; through NVDA with it.
Source: "{#SourceDir}\nvdaControllerClient.dll"; DestDir: "{app}"; Flags: ignoreversion skipifsourcedoesntexist

[Icons]
; The application's user model ID: the notifications the program shows from
; the background (notification-area balloons, which Windows 10 and later
; present as toasts) are filed under Tarnwick.
Name: "{group}\Tarnwick"; Filename: "{app}\Tarnwick.exe"; AppUserModelID: "Tarnwick.Tarnwick"; Check: not IsPortable
Name: "{group}\Tarnwick User Guide"; Filename: "{app}\UserGuide.html"; Check: not IsPortable

[Run]
; After an in-program update the program starts again, as the user was told.
Filename: "{app}\Tarnwick.exe"; Flags: nowait runasoriginaluser; Check: IsUpdate
Filename: "{app}\Tarnwick.exe"; Description: "Start Tarnwick"; Flags: nowait postinstall skipifsilent; Check: not IsUpdate

[Code]
const
  SYNCHRONIZE = $00100000;
  WAIT_LIMIT_MS = 60000;

function OpenProcess(Access: Cardinal; Inherit: Boolean; ProcessId: Cardinal): THandle;
  external 'OpenProcess@kernel32.dll stdcall';
function WaitForSingleObject(Handle: THandle; Milliseconds: Cardinal): Cardinal;
  external 'WaitForSingleObject@kernel32.dll stdcall';
function CloseHandle(Handle: THandle): Boolean;
  external 'CloseHandle@kernel32.dll stdcall';

function IsPortable: Boolean;
begin
  Result := ExpandConstant('{param:PORTABLE|0}') = '1';
end;

function IsUpdate: Boolean;
begin
  Result := ExpandConstant('{param:AUPHONICUPDATE|0}') = '1';
end;

{ The program closes itself after starting the installer; its files can be
  replaced only once it has gone. }
function InitializeSetup: Boolean;
var
  Pid: Cardinal;
  Process: THandle;
begin
  Result := True;
  Pid := StrToIntDef(ExpandConstant('{param:WAITPID|0}'), 0);
  if Pid <> 0 then
  begin
    Process := OpenProcess(SYNCHRONIZE, False, Pid);
    if Process <> 0 then
    begin
      WaitForSingleObject(Process, WAIT_LIMIT_MS);
      CloseHandle(Process);
    end;
  end;
end;

procedure CurStepChanged(CurStep: TSetupStep);
begin
  { A portable copy keeps its marker, so it stays portable after the update. }
  if (CurStep = ssPostInstall) and IsPortable then
    SaveStringToFile(ExpandConstant('{app}\portable.flag'), '', False);
end;
