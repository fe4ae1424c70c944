/* Reads a program's resources the way Windows' settings, Explorer and the loader do, and writes
   what it found, one "name=value" line each (texts as the ANSI functions return them, so CP932
   bytes in a Japanese locale):
     acp=N                          the ANSI code page these texts are in
     string1=TEXT                   LoadStringA of string 1, from the file loaded as data
     fileversion=A.B.C.D            VS_FIXEDFILEINFO; productversion= the same
     translation=LLLL CCCC          the first entry of \VarFileInfo\Translation, in hex
     NAME=TEXT                      \StringFileInfo\<that translation>\NAME for the names below
     dpiAware=TEXT                  QueryActCtxSettingsW on an activation context made from the
                                    file's manifest resource 1
     runlevel=N uiaccess=N          the same context's requested execution level
     error WHAT CODE                a call that failed, with GetLastError
   Usage: resources.exe OUTFILE PROGRAM */
#include <windows.h>
#include <stdio.h>

static const char* const version_texts[] = {"FileDescription", "FileVersion", "InternalName",
                                            "OriginalFilename", "ProductName", "ProductVersion"};

static void failed(FILE* out, const char* what) { fprintf(out, "error %s %lu\n", what, (unsigned long)GetLastError()); }

static void read_string(FILE* out, const char* path) {
    char text[256];
    int n;
    HMODULE module = LoadLibraryExA(path, NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        failed(out, "LoadLibraryExA");
        return;
    }
    n = LoadStringA(module, 1, text, sizeof text);
    if (n > 0) fprintf(out, "string1=%s\n", text);
    else failed(out, "LoadStringA");
    FreeLibrary(module);
}

static void read_version(FILE* out, const char* path) {
    DWORD ignored, size = GetFileVersionInfoSizeA(path, &ignored);
    VS_FIXEDFILEINFO* fixed;
    WORD* translation;
    UINT len;
    char* data;
    size_t i;
    if (!size) {
        failed(out, "GetFileVersionInfoSizeA");
        return;
    }
    data = (char*)HeapAlloc(GetProcessHeap(), 0, size);
    if (!data || !GetFileVersionInfoA(path, 0, size, data)) {
        failed(out, "GetFileVersionInfoA");
        return;
    }
    if (VerQueryValueA(data, "\\", (void**)&fixed, &len) && len >= sizeof *fixed) {
        fprintf(out, "fileversion=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
        fprintf(out, "productversion=%u.%u.%u.%u\n", HIWORD(fixed->dwProductVersionMS),
                LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                LOWORD(fixed->dwProductVersionLS));
    } else {
        failed(out, "VerQueryValueA \\");
    }
    /* The texts are found through the translation entry, as Explorer finds them. */
    if (!VerQueryValueA(data, "\\VarFileInfo\\Translation", (void**)&translation, &len) || len < 4) {
        failed(out, "VerQueryValueA Translation");
    } else {
        fprintf(out, "translation=%04x %04x\n", translation[0], translation[1]);
        for (i = 0; i < sizeof version_texts / sizeof version_texts[0]; i++) {
            char query[128];
            const char* text;
            snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1],
                     version_texts[i]);
            if (VerQueryValueA(data, query, (void**)&text, &len)) fprintf(out, "%s=%s\n", version_texts[i], text);
            else failed(out, query);
        }
    }
    HeapFree(GetProcessHeap(), 0, data);
}

static void read_manifest(FILE* out, const char* path) {
    ACTCTXA ctx;
    HANDLE handle;
    WCHAR value[64];
    SIZE_T written = 0;
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level;

    ZeroMemory(&ctx, sizeof ctx);
    ctx.cbSize = sizeof ctx;
    ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    ctx.lpSource = path;
    ctx.lpResourceName = MAKEINTRESOURCEA(1);
    handle = CreateActCtxA(&ctx);
    if (handle == INVALID_HANDLE_VALUE) {
        failed(out, "CreateActCtxA");
        return;
    }
    /* No namespace: the 2005 WindowsSettings one, where dpiAware lives. */
    if (QueryActCtxSettingsW(0, handle, NULL, L"dpiAware", value, sizeof value / sizeof value[0], &written)) {
        char narrow[64];
        WideCharToMultiByte(CP_ACP, 0, value, -1, narrow, sizeof narrow, NULL, NULL);
        fprintf(out, "dpiAware=%s\n", narrow);
    } else {
        failed(out, "QueryActCtxSettingsW dpiAware");
    }
    if (QueryActCtxW(0, handle, NULL, RunlevelInformationInActivationContext, &level, sizeof level, &written))
        fprintf(out, "runlevel=%d uiaccess=%lu\n", (int)level.RunLevel, (unsigned long)level.UiAccess);
    else
        failed(out, "QueryActCtxW runlevel");
    ReleaseActCtx(handle);
}

int main(int argc, char** argv) {
    FILE* out;
    if (argc != 3) {
        fprintf(stderr, "usage: resources OUTFILE PROGRAM\n");
        return 2;
    }
    out = fopen(argv[1], "wb");
    if (!out) return 2;
    fprintf(out, "acp=%u\n", GetACP());
    read_string(out, argv[2]);
    read_version(out, argv[2]);
    read_manifest(out, argv[2]);
    fclose(out);
    return 0;
}
