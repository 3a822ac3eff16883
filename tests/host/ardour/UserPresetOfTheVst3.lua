-- In Ardour 7, headless: the VST3 on a track, a user preset saved at its defaults, every
-- parameter moved, then the preset loaded again. Loading it returns, and once the engine
-- has run the plug-in shows the defaults again. Exits with 1, saying why, otherwise.
io.stdout:setvbuf ("no")

local function fail (why)
    print ("FAIL: " .. why)
    os.exit (1)
end

-- A few cycles of the dummy engine: the wrapper tells Ardour of new values from its own
-- message thread, and Ardour reads them in its next cycle.
local function settle ()
    for _ = 1, 20 do ARDOUR.LuaAPI.usleep (20000) end
    if not ARDOUR.LuaAPI.wait_for_process_callback (10, 2000) then fail ("the engine does not run") end
end

local function shown (proc)
    local values = {}
    for i = 0, 6 do values[i + 1] = ARDOUR.LuaAPI.get_processor_param (proc, i, true) end
    return values
end

local function describe (values)
    local parts = {}
    for i, v in ipairs (values) do parts[i] = string.format ("%.6g", v) end
    return table.concat (parts, " ")
end

AudioEngine:set_backend ("None (Dummy)", "", "")
Session = create_session (os.getenv ("QUILLBRAMBLE_SESSION"), "presets", 48000)
if not Session then fail ("no session") end

local track = Session:new_audio_track (1, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local proc = ARDOUR.LuaAPI.new_plugin (Session, "ABCDEF019182FAEB4F7374725175696C", ARDOUR.PluginType.VST3, "")
if proc:isnil() then fail ("Ardour does not find the VST3") end
track:add_processor_by_index (proc, 0, nil, true)
settle ()

local plugin = proc:to_insert():plugin (0)
local defaults = shown (proc)
plugin:save_preset ("At the defaults")
local preset = plugin:preset_by_label ("At the defaults")
if not preset then fail ("the user preset is not listed") end

local moved = { 0.6, 0.3, 0.9, 0.8, 0.7, 0.8, 0.7 }
for i = 0, 6 do ARDOUR.LuaAPI.set_processor_param (proc, i, moved[i + 1]) end
settle ()
print ("moved to:   " .. describe (shown (proc)))

if not plugin:load_preset (preset) then fail ("the preset does not load") end
settle ()

local after = shown (proc)
print ("defaults:   " .. describe (defaults))
print ("after load: " .. describe (after))
for i = 1, 7 do
    if math.abs (after[i] - defaults[i]) > 1e-6 then fail ("parameter " .. (i - 1) .. " is not back at its default") end
end

close_session ()
print ("PASS")
